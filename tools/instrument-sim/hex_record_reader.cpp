/*
 * Turns a stream of characters into verdicts on Intel HEX records, one character at a time.
 * Outside a record it skips white space until a colon, then pairs hex digits into bytes until the
 * record's own byte count is met, when Finish checks the sum and the type. The reader resets
 * itself after each finished or broken record, so the next call starts afresh.
 */
#include "instrument-sim/hex_record_reader.h"

// Standard
#include <numeric>
#include <optional>

namespace sim {

namespace {

constexpr std::uint8_t RECORD_START = ':';
// Byte count, two address bytes, record type; the checksum follows the data.
constexpr std::size_t RECORD_HEAD_BYTES = 4;
constexpr std::uint8_t TYPE_END_OF_FILE = 0x01;
constexpr std::uint8_t TYPE_LAST_KNOWN = 0x05;

std::optional<std::uint8_t> HexDigit(std::uint8_t character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    return std::nullopt;
}

bool IsLineSpace(std::uint8_t character) {
    return character == '\n' || character == '\r' || character == ' ' || character == '\t';
}

}  // namespace

CHexRecordReader::Result CHexRecordReader::Take(std::uint8_t byte) {
    if (!m_inRecord) {
        if (IsLineSpace(byte)) return Result::Incomplete;
        if (byte != RECORD_START) return Result::Error;
        m_inRecord = true;
        return Result::Incomplete;
    }
    const std::optional<std::uint8_t> digit = HexDigit(byte);
    if (!digit) {
        Reset();
        return Result::Error;
    }
    if (m_highNibble) {
        m_bytes.push_back(static_cast<std::uint8_t>(*digit << 4));
    } else {
        m_bytes.back() |= *digit;
    }
    m_highNibble = !m_highNibble;
    // A record is complete on a low digit once head, data and checksum are in: ":00000001FF" has
    // byte count 0, so it ends at 4 + 1 + 0 = 5 bytes.
    if (!m_highNibble || m_bytes.size() < RECORD_HEAD_BYTES + 1u + m_bytes.front()) return Result::Incomplete;
    return Finish();
}

CHexRecordReader::Result CHexRecordReader::Finish() {
    const std::uint8_t sum = std::accumulate(m_bytes.begin(), m_bytes.end(), std::uint8_t{0},
                                             [](std::uint8_t total, std::uint8_t byte) {
                                                 return static_cast<std::uint8_t>(total + byte);
                                             });
    // Read before Reset empties the buffer; index 3 exists because a finished record has at least
    // five bytes.
    const std::uint8_t type = m_bytes[3];
    Reset();
    // The checksum makes all bytes add up to 0 modulo 256: 00 00 00 01 FF gives 0x100, which wraps
    // to 0.
    if (sum != 0 || type > TYPE_LAST_KNOWN) return Result::Error;
    return type == TYPE_END_OF_FILE ? Result::EndOfFile : Result::Record;
}

void CHexRecordReader::Reset() {
    m_inRecord = false;
    m_highNibble = true;
    m_bytes.clear();
}

}  // namespace sim
