#include "settings/profile.h"

#include "common/atomic_file.h"
#include "settings/profile_text.h"

#include <cerrno>
#include <optional>

namespace settings {

CProfile::CProfile(std::filesystem::path file) : m_file(std::move(file)) {}

int CProfile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const std::string value = GetString(section, key, "");
    return value.empty() ? defaultValue : LeadingInteger(value);
}

std::string CProfile::GetString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const std::optional<std::string> text = fileio::ReadWholeFile(m_file);
    if (!text) return std::string(defaultValue);
    std::optional<std::string> value = FindProfileValue(*text, section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

std::error_code CProfile::WriteString(std::string_view section, std::string_view key, std::string_view value) const {
    std::error_code readError;
    std::optional<std::string> text = fileio::ReadWholeFile(m_file, &readError);
    if (!text) {
        // A missing file is created; any other read failure must not be answered by overwriting it.
        if (readError != std::errc::no_such_file_or_directory) return readError;
        text.emplace();
    }
    return fileio::WriteFileAtomically(m_file, SetProfileValue(*text, section, key, value));
}

std::error_code CProfile::WriteInt(std::string_view section, std::string_view key, int value) const {
    return WriteString(section, key, std::to_string(value));
}

std::string CProfile::WriteFailureText(const std::error_code& error) const {
    return "Cannot write settings file " + m_file.string() + ": " + error.message();
}

std::filesystem::path CProfile::BesideExecutable() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) executable = std::filesystem::current_path(error) / "meter";
    executable += ".ini";
    return executable;
}

}  // namespace settings
