#pragma once

// The firmware loader's view of the lines it is sent: Intel HEX records, each checked against its
// checksum. The PC drops the carriage returns, so a record ends where its byte count says, not at a
// line end; the line feeds that open later lines are skipped.

// Standard
#include <cstdint>
#include <vector>

namespace sim {

class CHexRecordReader {
public:
    enum class Result {
        Incomplete,  // more bytes needed
        Record,      // a good record other than the end-of-file record
        EndOfFile,   // a good end-of-file record
        Error,       // a byte that cannot belong to a record, a bad checksum or an unknown record type
    };

    [[nodiscard]] Result Take(std::uint8_t byte);
    // Forgets a half-read record.
    void Reset();

private:
    [[nodiscard]] Result Finish();

    bool m_inRecord = false;
    bool m_highNibble = true;
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace sim
