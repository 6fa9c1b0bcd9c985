#pragma once

// The account of a production line's serial numbers: a CSV file (RFC 4180) with one line per event, which
// any spreadsheet, database import or `grep` reads.
//
// The columns, named in the header line that a new or empty file starts with:
//   time                       when the line was written: UTC, ISO 8601 with milliseconds
//                              (2027-01-03T18:29:25.123Z)
//   host                       the computer's host name
//   port                       the serial device the instrument is on
//   instrument                 the instrument's identification
//   chip                       the chip's name
//   serial                     the serial number, decimal
//   image_crc32                CRC-32 (as zlib computes it) of the image written, its serial number included,
//                              as 8 hex digits; empty on a `taken` line, whose image is stamped afterwards
//   end                        taken, verified, written, verify-failed, interrupted, no-device, not-written
//   differing_bytes            verify-failed: how many bytes of the chip differ
//   first_address_not_written  interrupted: the first address not written, 0x-hex
//
// Each number gets a `taken` line before its chip is written, and a line that says how it ended once it
// has; the last line of a number is how it ended, and a number whose last line is `taken` belongs to a run
// that ended without a word (killed, or the power lost). Fields with a comma or a quote are quoted; a
// control character from the instrument's text becomes a space, so that every event stays one line.
//
// Several processes may append to one log: each line is one write to a file opened for appending, under
// a lock on the log, and is on the disk before the append returns.

// Project
#include "production/serial_numbers.h"

// Standard
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace production {

inline constexpr std::string_view NUMBER_LOG_HEADER =
    "time,host,port,instrument,chip,serial,image_crc32,end,differing_bytes,first_address_not_written\n";

// The line of `event` logged at `time`, its line break included.
[[nodiscard]] std::string NumberLogLine(const NumberEvent& event, std::chrono::system_clock::time_point time);

class CNumberLog {
public:
    CNumberLog() = default;
    ~CNumberLog();
    CNumberLog(const CNumberLog&) = delete;
    CNumberLog& operator=(const CNumberLog&) = delete;

    // Opens `file` for appending, making it when it is missing; its lock is waited for up to `lockWait`.
    // Empty on success, else "Cannot write file <file>: <the system's reason>".
    [[nodiscard]] std::string Open(const std::filesystem::path& file, std::chrono::milliseconds lockWait);
    // Appends the line of `event`, after the header when the file is empty, and flushes it to the disk.
    [[nodiscard]] std::string Append(const NumberEvent& event);

private:
    std::filesystem::path m_file;
    int m_fd = -1;
    std::chrono::milliseconds m_lockWait{0};
};

}  // namespace production
