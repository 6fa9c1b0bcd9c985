#pragma once

// One JSON object on one line, for scripts that read a job's results line by line:
//   CJsonLine().Add("chip", "24C02").Add("bytes", 256).Add("ok", true).AddNull("q_3db").Text()
//   gives {"chip":"24C02","bytes":256,"ok":true,"q_3db":null}
// Members keep the order they were added in; a name added twice is written twice.

// Standard
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace cli {

class CJsonLine {
public:
    // Strings are written as UTF-8 with quote, backslash and control characters escaped; a byte that is
    // not part of valid UTF-8 (a file name in another encoding) becomes U+FFFD, so the line stays JSON.
    CJsonLine& Add(std::string_view name, std::string_view value);
    // Without it a string literal would be taken as a bool.
    CJsonLine& Add(std::string_view name, const char* value) { return Add(name, std::string_view(value)); }
    CJsonLine& Add(std::string_view name, bool value);
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool> && !std::same_as<Integer, char>)
    CJsonLine& Add(std::string_view name, Integer value) {
        if constexpr (std::is_signed_v<Integer>) {
            return AddSigned(name, value);
        } else {
            return AddUnsigned(name, value);
        }
    }
    // The shortest text that reads back as the same double; NaN and infinity, which JSON has no
    // number for, as null.
    CJsonLine& Add(std::string_view name, double value);
    // null when empty.
    CJsonLine& Add(std::string_view name, std::optional<double> value);
    // A nested object.
    CJsonLine& Add(std::string_view name, const CJsonLine& object);
    CJsonLine& AddNull(std::string_view name);
    // The numbers as Add writes a double.
    CJsonLine& AddArray(std::string_view name, std::span<const double> values);

    // The object, without a line end.
    [[nodiscard]] std::string Text() const;

private:
    CJsonLine& AddSigned(std::string_view name, std::int64_t value);
    CJsonLine& AddUnsigned(std::string_view name, std::uint64_t value);
    // `value` is already JSON.
    CJsonLine& AddMember(std::string_view name, std::string_view value);

    std::string m_members;
};

}  // namespace cli
