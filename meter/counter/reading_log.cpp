/*
 * Formats readings and pauses as CSV lines and appends them to one open file. Append and
 * AppendPause build the line with the UTC offset in force at the given time; AppendLine then
 * checks that the log is open and that its path still leads to the same file before Write puts the
 * bytes in. The descriptor m_fd is the state they share, and -1 means closed. Errors come back as
 * std::error_code, either from the system or from the category made for LogError.
 */
#include "counter/reading_log.h"

// Project
#include "common/file_access.h"

// system
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Standard
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace counter {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

std::string TwoDigits(long value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02ld", value);
    return buffer;
}

class CLogErrorCategory : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "reading log"; }
    [[nodiscard]] std::string message(int) const override { return "The file was removed or replaced"; }
};

}  // namespace

std::error_code make_error_code(LogError error) {
    // An error_code holds a pointer to its category and compares categories by address, so one
    // static object serves all calls.
    static const CLogErrorCategory category;
    return {static_cast<int>(error), category};
}

std::filesystem::path LogFileForName(const std::filesystem::path& typed) {
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is missing still counts as an
    // existing name and gets no suffix.
    if (typed.empty() || std::filesystem::exists(std::filesystem::symlink_status(typed, error)) ||
        typed.has_extension())
        return typed;
    std::filesystem::path withSuffix = typed;
    withSuffix += LOG_SUFFIX;
    return withSuffix;
}

std::string IsoTime(std::chrono::system_clock::time_point time, int utcOffsetSeconds) {
    using namespace std::chrono;
    // floor rounds toward the past even before 1970, which keeps the clock fields below from going
    // negative.
    const auto local = floor<milliseconds>(time) + seconds(utcOffsetSeconds);
    const auto day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss clock(local - day);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                  static_cast<long>(clock.seconds().count()), static_cast<long>(clock.subseconds().count()));
    // The sign is written separately, so the division works on the magnitude: -12600 s gives 210
    // minutes and "-03:30".
    const long offsetMinutes = std::labs(utcOffsetSeconds) / 60;
    return std::string(buffer) + (utcOffsetSeconds < 0 ? '-' : '+') + TwoDigits(offsetMinutes / 60) + ':' +
           TwoDigits(offsetMinutes % 60);
}

int LocalUtcOffset(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) return 0;
    return static_cast<int>(local.tm_gmtoff);
}

std::string FormatLogLine(const CounterReading& reading, int utcOffsetSeconds) {
    const int gate = reading.choices.gateIndex;
    return IsoTime(reading.time, utcOffsetSeconds) + ',' + GateSecondsText(gate) + ',' +
           std::to_string(InputDivisor(reading.choices.inputIndex)) + ',' + std::to_string(reading.count) + ',' +
           HzText(reading.count, reading.choices) + '\n';
}

std::error_code CReadingLog::Open(const std::filesystem::path& path) {
    Close();
    fileio::RegularFile file;
    if (const std::error_code error = fileio::OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, file)) return error;
    m_fd = file.fd;
    m_path = path;
    if (file.size == 0) {
        // A file that could not take its column names is not kept open for readings.
        if (const std::error_code headerError = Write(std::string(LOG_COLUMNS) + '\n')) {
            Close();
            return headerError;
        }
    }
    return {};
}

std::string FormatPauseLine(std::chrono::system_clock::time_point time, int utcOffsetSeconds) {
    return IsoTime(time, utcOffsetSeconds) + ",,,,\n";
}

std::error_code CReadingLog::Append(const CounterReading& reading) {
    return AppendLine(FormatLogLine(reading, LocalUtcOffset(reading.time)));
}

std::error_code CReadingLog::AppendPause(std::chrono::system_clock::time_point time) {
    return AppendLine(FormatPauseLine(time, LocalUtcOffset(time)));
}

std::error_code CReadingLog::AppendLine(const std::string& line) {
    if (m_fd < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    if (!PathLeadsToFile()) return make_error_code(LogError::FileRemoved);
    return Write(line);
}

bool CReadingLog::PathLeadsToFile() const {
    struct stat opened {};
    struct stat named {};
    // With no link left the file has been deleted, even if a new one now bears its name.
    if (::fstat(m_fd, &opened) != 0 || opened.st_nlink == 0) return false;
    // Only a missing name or directory counts as proof that the file is gone; another failure,
    // such as denied access, lets logging go on.
    if (::stat(m_path.c_str(), &named) != 0) return errno != ENOENT && errno != ENOTDIR;
    return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

std::error_code CReadingLog::Write(const std::string& line) {
    // Where the line starts: the file's end, since every write appends.
    const off_t start = ::lseek(m_fd, 0, SEEK_END);
    std::string_view rest = line;
    while (!rest.empty()) {
        // write may take only part of the bytes, so the loop sends the rest; a call interrupted by
        // a signal before it wrote anything is repeated.
        const ssize_t written = ::write(m_fd, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            // Saved before ftruncate, which can overwrite errno.
            const std::error_code error = LastError();
            // A part of the line went in before the disk filled: it is taken back, so that whoever reads the
            // file finds whole readings only. Should that fail too, the caller still hears of the write.
            if (rest.size() != line.size() && start >= 0) {
                [[maybe_unused]] const int truncated = ::ftruncate(m_fd, start);
            }
            return error;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

void CReadingLog::Close() {
    // Open and the destructor call this whether or not a file is open.
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace counter
