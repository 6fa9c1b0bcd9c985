#pragma once

// Runs a test under a locale whose decimal separator is a comma, as the page window does for a German
// user (the window system sets the process locale from the environment), and puts the previous locale
// back afterwards.

// Standard
#include <clocale>
#include <initializer_list>
#include <optional>
#include <string>

namespace testsupport {

class CommaLocale {
public:
    CommaLocale() {
        m_previous = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                                 "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) == nullptr) continue;
            if (std::string(std::localeconv()->decimal_point) == ",") {
                m_name = name;
                return;
            }
        }
        std::setlocale(LC_ALL, m_previous.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // The locale in force, or nullopt when this machine has none with a decimal comma.
    [[nodiscard]] std::optional<std::string> Name() const { return m_name; }

private:
    std::string m_previous;
    std::optional<std::string> m_name;
};

inline constexpr const char* NO_COMMA_LOCALE =
    "no locale with a decimal comma is installed (see locale -a); generate one, e.g. de_DE.UTF-8, to run this test";

}  // namespace testsupport
