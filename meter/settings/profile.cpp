#include "settings/profile.h"

#include "common/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Makes the folder of a file in the user's configuration folder; the last level, the program's own, only
// for its owner, as the base-directory rules ask.
std::error_code MakeSettingsFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.empty() || std::filesystem::exists(folder, error)) return error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error) return error;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
    return {};
}

}  // namespace

CProfile::CProfile(std::filesystem::path file) : m_file(std::move(file)) {}

CProfile::CProfile(SettingsLocation location)
    : m_file(std::move(location.file)), m_startingFile(std::move(location.startingFile)) {}

std::optional<DecodedFile> CProfile::LoadCurrent(std::error_code& error, const std::filesystem::path** read) const {
    const std::filesystem::path* file = &m_file;
    std::optional<DecodedFile> decoded = LoadFile(m_file, error);
    if (!decoded && error == std::errc::no_such_file_or_directory && !m_startingFile.empty()) {
        error.clear();
        file = &m_startingFile;
        decoded = LoadFile(m_startingFile, error);
    }
    if (read) *read = file;
    return decoded;
}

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
    const std::optional<DecodedFile> file = LoadCurrent(error);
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
    const std::filesystem::path* read = nullptr;
    std::optional<DecodedFile> file = LoadCurrent(readError, &read);
    if (!file) {
        // A missing file is created; any other read failure must not be answered by overwriting it. A starting
        // file is never written, so one that cannot be read only gives no starting values.
        if (readError != std::errc::no_such_file_or_directory && read == &m_file) return readError;
        file.emplace();
    }
    if (!m_startingFile.empty()) {
        if (const std::error_code error = MakeSettingsFolder(m_file.parent_path())) return error;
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
    const std::filesystem::path* read = nullptr;
    if (LoadCurrent(error, &read) || error == std::errc::no_such_file_or_directory) return {};
    if (error == fileio::FileError::TooLarge) {
        return "The settings file " + read->string() + " is larger than " + std::string(kMaxSettingsFileText) +
               ": the default settings are used, and the file is left as it is.";
    }
    return "Cannot read settings file " + read->string() + ": " + error.message() +
           ". The default settings are used, and the file is left as it is.";
}

std::string CProfile::WriteProblem() const {
    // A write replaces the file through a new file in its folder, or, where the folder refuses one, writes
    // the file in place; a missing file is created, with its folders for a file in the configuration folder.
    std::error_code error;
    const std::filesystem::path folder = m_file.has_parent_path() ? m_file.parent_path() : ".";
    const auto mayWrite = [](const std::filesystem::path& path, int mode) {
        return ::access(path.c_str(), mode) == 0 ? 0 : errno;
    };
    int problem = 0;
    if (std::filesystem::exists(m_file, error)) {
        problem = mayWrite(folder, W_OK | X_OK);
        if (problem != 0 && mayWrite(m_file, W_OK) == 0) problem = 0;
    } else {
        std::filesystem::path existing = folder;
        if (!m_startingFile.empty()) {
            while (existing.has_parent_path() && existing != existing.parent_path() &&
                   !std::filesystem::exists(existing, error))
                existing = existing.parent_path();
        }
        problem = mayWrite(existing, W_OK | X_OK);
    }
    if (problem == 0) return {};
    return "Cannot write settings file " + m_file.string() + ": " + std::generic_category().message(problem) +
           ". Settings changed in this run will not be kept.";
}

std::string CProfile::StartProblem() const {
    std::string problem = ReadProblem();
    if (problem.empty()) problem = WriteProblem();
    if (!problem.empty()) *m_bWriteFailureTold = true;
    return problem;
}

std::string CProfile::WriteFailureText(const std::error_code& error) const {
    if (error == fileio::FileError::TooLarge || *m_bWriteFailureTold) return {};
    *m_bWriteFailureTold = true;
    return "Cannot write settings file " + m_file.string() + ": " + error.message();
}

}  // namespace settings
