#pragma once

// Access to one settings file by section and key. Nothing is cached: every read sees the file as it is
// now, and every write reaches the file at once, replacing it atomically (see fileio::WriteFileAtomically
// for a file behind a symbolic link and for a folder that refuses new files).
//
// A page reads all its keys through one Read and writes them through one WriteValues: the file is read
// (and written) once for each, not once for each key.
//
// A settings file that exists but cannot be read (a named pipe or a device in its place, a file of more
// than kMaxSettingsFileBytes, a UTF-16 file that is not valid UTF-16) gives the defaults and is never
// written over. A UTF-16 file with a byte-order mark is read and written in its own encoding.

#include "settings/profile_encoding.h"
#include "settings/profile_text.h"
#include "settings/settings_location.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace settings {

// A settings file holds a few dozen short lines. One far larger than this is not one that the program or
// a person wrote, and reading it whole for every page once took minutes and gigabytes.
inline constexpr std::uintmax_t kMaxSettingsFileBytes = 1024 * 1024;
inline constexpr std::string_view kMaxSettingsFileText = "1 MiB";

// The values of the settings file as one reading found them.
class CProfileValues {
public:
    // The value's leading integer, or `defaultValue` when the file, section or key is missing or the
    // value is empty.
    [[nodiscard]] int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    // The value, or `defaultValue` when the file, section or key is missing.
    [[nodiscard]] std::string GetString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const;

private:
    friend class CProfile;
    explicit CProfileValues(std::string_view text) : m_index(text) {}

    CProfileIndex m_index;
};

// One key to set by WriteValues.
struct ProfileValue {
    std::string_view section;
    std::string_view key;
    std::string value;
};

class CProfile {
public:
    explicit CProfile(std::filesystem::path file);
    // A file with a starting file (see SettingsLocation) is read from that while it does not exist, and
    // its folder is made (only its owner may enter it) by the first write that needs it.
    explicit CProfile(SettingsLocation location);

    [[nodiscard]] const std::filesystem::path& File() const { return m_file; }

    // Reads the file once; a file that is missing or cannot be read gives no values.
    [[nodiscard]] CProfileValues Read() const;
    // Read() for one key.
    [[nodiscard]] int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    [[nodiscard]] std::string GetString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const;

    // Sets the keys in order (a later value of the same key wins) with one read and one write, creating the
    // file, sections or keys as needed. An empty error code means success.
    [[nodiscard]] std::error_code WriteValues(std::span<const ProfileValue> values) const;
    [[nodiscard]] std::error_code WriteString(std::string_view section, std::string_view key,
                                              std::string_view value) const;
    [[nodiscard]] std::error_code WriteInt(std::string_view section, std::string_view key, int value) const;

    // Why the file gives the defaults, for the window to tell once when it opens; empty when the file was
    // read or is missing (which is no fault: the first save creates it).
    [[nodiscard]] std::string ReadProblem() const;
    // Why changes cannot be saved to the file (neither it nor its folder may be written); empty when they can.
    [[nodiscard]] std::string WriteProblem() const;
    // What the window tells as it opens: the read problem, else the write problem; empty when there is none.
    // Once told, a later write failure is not told again (see WriteFailureText).
    [[nodiscard]] std::string StartProblem() const;
    // What the user is told when a write failed: the system's text with the file it was about, which the
    // system's text alone ("Permission denied") does not name. Told once a run, by this profile and its
    // copies together: empty once StartProblem or an earlier failure has told of the file, and for a file
    // refused for its size, which ReadProblem tells of. Each page's save, at every page change and at the
    // close, would otherwise repeat it.
    [[nodiscard]] std::string WriteFailureText(const std::error_code& error) const;

private:
    // The text of the file that reads use now: the file, or the starting file while the file is missing.
    [[nodiscard]] std::optional<DecodedFile> LoadCurrent(std::error_code& error,
                                                         const std::filesystem::path** read = nullptr) const;

    std::filesystem::path m_file;
    std::filesystem::path m_startingFile;
    // Shared by the copies that the pages keep, so that the whole window tells a write failure once.
    std::shared_ptr<bool> m_bWriteFailureTold = std::make_shared<bool>(false);
};

}  // namespace settings
