#include "settings/profile.h"

#include "common/atomic_file.h"

#include <optional>
#include <utility>

namespace settings {

namespace {

// The file's text and encoding; nullopt with the reason when it cannot be used.
std::optional<DecodedFile> LoadFile(const std::filesystem::path& file, std::error_code& error) {
    const std::optional<std::string> bytes = fileio::ReadWholeFile(file, &error, kMaxSettingsFileBytes);
    if (!bytes) return std::nullopt;
    std::optional<DecodedFile> decoded = DecodeSettingsFile(*bytes);
    if (!decoded) error = std::make_error_code(std::errc::illegal_byte_sequence);
    return decoded;
}

}  // namespace

CProfile::CProfile(std::filesystem::path file) : m_file(std::move(file)) {}

int CProfileValues::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const std::string value = GetString(section, key, "");
    return value.empty() ? defaultValue : LeadingInteger(value);
}

std::string CProfileValues::GetString(std::string_view section, std::string_view key,
                                      std::string_view defaultValue) const {
    std::optional<std::string> value = m_index.Find(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

CProfileValues CProfile::Read() const {
    std::error_code error;
    const std::optional<DecodedFile> file = LoadFile(m_file, error);
    return CProfileValues(file ? std::string_view(file->text) : std::string_view());
}

int CProfile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    return Read().GetInt(section, key, defaultValue);
}

std::string CProfile::GetString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    return Read().GetString(section, key, defaultValue);
}

std::error_code CProfile::WriteValues(std::span<const ProfileValue> values) const {
    std::error_code readError;
    std::optional<DecodedFile> file = LoadFile(m_file, readError);
    if (!file) {
        // A missing file is created; any other read failure must not be answered by overwriting it.
        if (readError != std::errc::no_such_file_or_directory) return readError;
        file.emplace();
    }
    // Each change rewrites one line of a text that is at most kMaxSettingsFileBytes long, and a page has a
    // fixed handful of keys.
    for (const ProfileValue& value : values) file->text = SetProfileValue(file->text, value.section, value.key, value.value);
    return fileio::WriteFileAtomically(m_file, EncodeSettingsFile(file->text, file->encoding));
}

std::error_code CProfile::WriteString(std::string_view section, std::string_view key, std::string_view value) const {
    const ProfileValue one{section, key, std::string(value)};
    return WriteValues(std::span(&one, 1));
}

std::error_code CProfile::WriteInt(std::string_view section, std::string_view key, int value) const {
    return WriteString(section, key, std::to_string(value));
}

std::string CProfile::ReadProblem() const {
    std::error_code error;
    if (LoadFile(m_file, error) || error == std::errc::no_such_file_or_directory) return {};
    if (error == fileio::FileError::TooLarge) {
        return "The settings file " + m_file.string() + " is larger than " + std::string(kMaxSettingsFileText) +
               ": the default settings are used, and the file is left as it is.";
    }
    return "Cannot read settings file " + m_file.string() + ": " + error.message() +
           ". The default settings are used, and the file is left as it is.";
}

std::string CProfile::WriteFailureText(const std::error_code& error) const {
    if (error == fileio::FileError::TooLarge) return {};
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
