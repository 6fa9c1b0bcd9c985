#pragma once

// The counter's log: every reading appended as a line of a CSV file while logging runs,
//     time,gate_s,input_divider,count,frequency_hz
//     2026-12-15T16:05:03.120+01:00,1,1,1000000,1000000
// with the time in ISO 8601 (local time, milliseconds, offset from UTC) and the gate and input that the
// reading was measured with. A file that is new or empty first gets that line of column names; a file
// that has lines keeps them and gets the new ones after them.
//
// A pause (the counter was not read for a while: its page was left, or its device went away until it came
// back) is a line with the time it began and every value empty,
//     2026-12-15T16:07:41.500+01:00,,,,
// the usual mark of a gap in a series: it has the columns of every other line, so a CSV reader (Python's
// csv module, a spreadsheet, a data frame) takes it without an option, its time column stays all times,
// its values read as missing and a plotted curve breaks there. A comment line would need a reader's
// comment option, which Python's csv module and spreadsheets do not have, and would land in the time column.
//
// A count over range (at the counter's full scale, see IsOverRange) keeps its gate, divider and count and
// leaves the frequency empty,
//     2026-12-15T16:08:02.310+01:00,10,1,16777215,
// so that no reader takes the full scale for a frequency: the frequency reads as missing, as at a pause,
// with the same columns and no option, and the full-scale count beside it says why.
//
// Each line reaches the system with one write as the reading arrives, so a crash of the program loses
// none of the lines before it. A line goes in whole or not at all: one cut off by a full disk is taken
// back, so the file ends with the last whole reading. Only a regular file is logged to (a symbolic link is
// followed): a named pipe or a device could hold up the window thread, and with it the counter, for as
// long as nobody reads.
//
// A log file removed or replaced while logging would take the readings into a file that nobody can open
// any more; the next reading finds that out and is refused with LogError::FileRemoved instead.

// Project
#include "counter/counter_reading.h"

// Standard
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace counter {

inline constexpr const char* LOG_COLUMNS = "time,gate_s,input_divider,count,frequency_hz";
inline constexpr const char* LOG_SUFFIX = ".csv";

// Failures that the system has no error number for.
enum class LogError {
    FileRemoved = 1,  // the path no longer leads to the file being written
};
[[nodiscard]] std::error_code make_error_code(LogError error);

// The file that a name typed for the log stands for: a name that exists is taken as it is, whatever it is
// (a device named there is then refused, not swapped for a new file beside it); a new name without a suffix
// gets ".csv".
[[nodiscard]] std::filesystem::path LogFileForName(const std::filesystem::path& typed);

// Such as "2026-12-15T16:05:03.120+01:00" for a time and the local offset from UTC in seconds.
[[nodiscard]] std::string IsoTime(std::chrono::system_clock::time_point time, int utcOffsetSeconds);
// The local offset from UTC in force at `time`.
[[nodiscard]] int LocalUtcOffset(std::chrono::system_clock::time_point time);
// One line of the log, with its line feed. A gate outside 0 to 3 leaves the gate and the frequency empty, a
// count over range the frequency.
[[nodiscard]] std::string FormatLogLine(const CounterReading& reading, int utcOffsetSeconds);
// The pause mark for a pause that began at `time`, with its line feed.
[[nodiscard]] std::string FormatPauseLine(std::chrono::system_clock::time_point time, int utcOffsetSeconds);

class CReadingLog {
public:
    CReadingLog() = default;
    ~CReadingLog() { Close(); }
    CReadingLog(const CReadingLog&) = delete;
    CReadingLog& operator=(const CReadingLog&) = delete;

    // Opens `path` for appending, making it when it is missing. Anything but a regular file is refused
    // before it is opened, with the system's "Is a directory" or "Not a regular file".
    [[nodiscard]] std::error_code Open(const std::filesystem::path& path);
    // Appends the reading's line in local time, whole or not at all. After a failure the log stays open; the
    // caller closes it.
    [[nodiscard]] std::error_code Append(const CounterReading& reading);
    // Appends the pause mark for a pause that began at `time`, as Append does a reading.
    [[nodiscard]] std::error_code AppendPause(std::chrono::system_clock::time_point time);
    void Close();

    [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }
    [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }

private:
    // Whole or not at all, and only while m_path still names the open file.
    [[nodiscard]] std::error_code AppendLine(const std::string& line);
    [[nodiscard]] std::error_code Write(const std::string& line);

    // Whether m_path still names the open file.
    [[nodiscard]] bool PathLeadsToFile() const;

    int m_fd = -1;
    std::filesystem::path m_path;
};

}  // namespace counter

template <>
struct std::is_error_code_enum<counter::LogError> : std::true_type {};
