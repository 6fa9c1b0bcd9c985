#pragma once

// Access to one settings file by section and key. Nothing is cached: every read sees the file as it is
// now, and every write reaches the file at once, replacing it atomically (see fileio::WriteFileAtomically
// for a file behind a symbolic link and for a folder that refuses new files).
//
// A settings file that exists but cannot be read (a named pipe or a device in its place among them) gives
// the defaults and is never written over.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace settings {

class CProfile {
public:
    explicit CProfile(std::filesystem::path file);

    [[nodiscard]] const std::filesystem::path& File() const { return m_file; }

    // The value's leading integer, or `defaultValue` when the file, section or key is missing or the
    // value is empty.
    [[nodiscard]] int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    // The value, or `defaultValue` when the file, section or key is missing.
    [[nodiscard]] std::string GetString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const;

    // Sets the key, creating the file, section or key as needed. An empty error code means success.
    [[nodiscard]] std::error_code WriteString(std::string_view section, std::string_view key,
                                              std::string_view value) const;
    [[nodiscard]] std::error_code WriteInt(std::string_view section, std::string_view key, int value) const;

    // What the user is told when a write failed: the system's text with the file it was about, which the
    // system's text alone ("Permission denied") does not name.
    [[nodiscard]] std::string WriteFailureText(const std::error_code& error) const;

    // The settings file of the running program: its executable's path with ".ini" appended to the name
    // ("/opt/meter/meter" uses "/opt/meter/meter.ini").
    [[nodiscard]] static std::filesystem::path BesideExecutable();

private:
    std::filesystem::path m_file;
};

}  // namespace settings
