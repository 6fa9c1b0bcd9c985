/*
 * Turns each event of a serial number into one CSV line and appends it durably to a log that
 * several processes may share. Open must succeed first, since it provides the descriptor that
 * Append locks, measures, writes and flushes. Append builds the whole text in memory through
 * NumberLogLine, which cleans the free text with Field and stamps the time with Utc. Failures come
 * back as text; an empty string means that the line has been written and synced.
 */
#include "production/number_log.h"

// Project
#include "common/atomic_file.h"
#include "common/file_access.h"
#include "production/file_lock.h"
#include "production/number_text.h"

// Standard
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

// System
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace production {

namespace {

// Reads errno, so it has to be called before anything else can overwrite the failed call's value.
std::error_code LastError() { return {errno, std::generic_category()}; }

// Doubles each quote and wraps the field only if it holds a comma or quote: `a"b,c` becomes
// `"a""b,c"`.
std::string Field(std::string_view text) {
    std::string field;
    field.reserve(text.size());
    bool quoted = false;
    for (const char letter : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters, blanking UTF-8 text.
        const auto code = static_cast<unsigned char>(letter);
        if (code < 0x20 || code == 0x7F) {
            field += ' ';
            continue;
        }
        if (letter == ',' || letter == '"') quoted = true;
        if (letter == '"') field += '"';
        field += letter;
    }
    return quoted ? "\"" + field + "\"" : field;
}

std::string Utc(std::chrono::system_clock::time_point time) {
    // Rounding down, not towards zero, keeps the millisecond remainder within 0 to 999 even for
    // times before 1970.
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(time);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(milliseconds);
    const std::time_t whole = std::chrono::system_clock::to_time_t(seconds);
    std::tm parts{};
    ::gmtime_r(&whole, &parts);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>((milliseconds - seconds).count()));
    return text;
}

}  // namespace

std::string NumberLogLine(const NumberEvent& event, std::chrono::system_clock::time_point time) {
    std::string line = Utc(time);
    // The order of the fields here and below must match NUMBER_LOG_HEADER.
    for (const std::string* text : {&event.station.host, &event.station.port, &event.station.instrument, &event.chip})
        line += "," + Field(*text);
    line += "," + std::to_string(event.number) + ",";
    // An absent value still gets its commas, so later columns stay in place; a CRC of 0x1A2B is
    // padded to 00001A2B.
    if (event.imageCrc32) {
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(*event.imageCrc32));
        line += crc;
    }
    line += "," + std::string(NumberEndWord(event.end)) + ",";
    if (event.differingBytes) line += std::to_string(*event.differingBytes);
    line += ",";
    if (event.firstAddressNotWritten) line += HexNumber(*event.firstAddressNotWritten);
    return line + "\n";
}

CNumberLog::~CNumberLog() {
    if (m_fd >= 0) ::close(m_fd);
}

std::string CNumberLog::Open(const std::filesystem::path& file, std::chrono::milliseconds lockWait) {
    fileio::RegularFile opened;
    if (const std::error_code error = fileio::OpenRegularFile(file, O_WRONLY | O_APPEND | O_CREAT, opened))
        return fileio::CannotWriteText(file, error);
    m_file = file;
    m_fd = opened.fd;
    m_lockWait = lockWait;
    return {};
}

// Threads that share this object must be serialised by the caller, as CStateFileNumbers does with
// its mutex: flock does not exclude users of the same descriptor.
std::string CNumberLog::Append(const NumberEvent& event) {
    // Held across the look at the size and the write, so that of two processes that find the file empty
    // only one writes the header.
    CFileLock lock;
    if (std::string error = lock.Take(m_fd, m_file, m_lockWait); !error.empty()) return error;
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) return fileio::CannotWriteText(m_file, LastError());
    const bool fresh = info.st_size == 0;
    std::string text = NumberLogLine(event, std::chrono::system_clock::now());
    // One write, so that even a reader that takes no lock never sees the header without its first line.
    if (fresh) text.insert(0, NUMBER_LOG_HEADER);
    // An error here does not prove that the line is absent: the write may have succeeded before
    // fsync failed.
    if (!fileio::WriteAll(m_fd, text) || ::fsync(m_fd) != 0) return fileio::CannotWriteText(m_file, LastError());
    if (fresh) {
        // The file may be new: its name in the folder has to reach the disk as well as its lines.
        const std::filesystem::path folder = m_file.has_parent_path() ? m_file.parent_path() : ".";
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
    }
    return {};
}

}  // namespace production
