/*
 * Checks a whole Intel HEX file in memory and gives the first fault as a line number and a reason.
 * The bytes are split into lines, each line up to the first end record must be one complete
 * record, and after it only empty lines and a closing Ctrl-Z may follow. The lines are views into
 * the caller's bytes, so these must stay in place during the check.
 */
#include "programmer/firmware_check.h"

// Standard
#include <cstdio>
#include <string_view>
#include <vector>

namespace programmer {

namespace {

constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t LF = 0x0A;
constexpr std::uint8_t CTRL_Z = 0x1A;
constexpr int RECORD_DATA = 0x00;
constexpr int RECORD_END = 0x01;
constexpr int RECORD_TYPE_LAST = 0x05;  // start linear address
// The shortest record is these five bytes and no data, as in :00000001FF.
constexpr std::size_t RECORD_FRAME_BYTES = 5;  // count, two address bytes, type, checksum
// The data bytes that each record type but data (whose count is free) carries: none for the end, a segment
// or an upper address of two bytes, a start address of four.
constexpr std::size_t RECORD_DATA_BYTES[RECORD_TYPE_LAST + 1] = {0, 0, 2, 4, 2, 4};

using Line = std::span<const std::uint8_t>;

// Empty lines are kept, so that an index plus one is the line number. CR LF counts as one end: A,
// CR, LF, LF, B gives the lines "A", "" and "B".
std::vector<Line> Lines(std::span<const std::uint8_t> image) {
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < image.size(); ++at) {
        if (image[at] != CR && image[at] != LF) continue;
        lines.push_back(image.subspan(start, at - start));
        if (image[at] == CR && at + 1 < image.size() && image[at + 1] == LF) ++at;
        start = at + 1;
    }
    // A last line without a line end still counts, but a closing line end adds no empty line.
    if (start < image.size()) lines.push_back(image.subspan(start));
    return lines;
}

// The end-of-file mark that DOS-era tools append as the file's very last byte.
bool IsClosingCtrlZ(std::span<const std::uint8_t> image, Line line) {
    // Comparing addresses works because the line is a view into the image; a Ctrl-Z with a line
    // end after it does not pass.
    return line.size() == 1 && line[0] == CTRL_Z && line.data() + 1 == image.data() + image.size();
}

int HexDigit(std::uint8_t character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    return -1;
}

std::string Hex(unsigned value) {
    char text[8];
    // Only the low byte is printed, so a 16-bit address takes two calls, high byte first.
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

std::string Shown(std::uint8_t character) {
    if (character >= 0x20 && character < 0x7F) return std::string("'") + static_cast<char>(character) + "'";
    return "the byte 0x" + Hex(character);
}

// Why `text` is not one record; empty when it is. `type` gets the record's type.
std::string RecordFault(std::span<const std::uint8_t> text, int& type) {
    if (text.empty()) return "an empty line where a record should be";
    if (text[0] != ':') return "the line starts with " + Shown(text[0]) + ", not with the ':' of a record";
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 1; at < text.size(); at += 2) {
        const int high = HexDigit(text[at]);
        if (high < 0) return Shown(text[at]) + " is not a hex digit";
        // Catches an odd number of digits before the next line would read past the end of the
        // text.
        if (at + 1 == text.size()) return "the record ends in half a byte";
        const int low = HexDigit(text[at + 1]);
        if (low < 0) return Shown(text[at + 1]) + " is not a hex digit";
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    if (bytes.size() < RECORD_FRAME_BYTES) return "the record is too short to hold a count, an address, a type and a checksum";
    // The count covers the data alone: a count of 16 needs 21 bytes in all.
    if (bytes.size() != bytes[0] + RECORD_FRAME_BYTES) {
        return "the record says " + std::to_string(bytes[0]) + " data bytes but holds " +
               std::to_string(bytes.size() - RECORD_FRAME_BYTES);
    }
    type = bytes[3];
    // Has to come before the table lookup, which a larger type would index past its end.
    if (type > RECORD_TYPE_LAST) return "the record type " + Hex(static_cast<unsigned>(type)) + " is not one of Intel HEX";
    if (type != RECORD_DATA) {
        const std::size_t dataBytes = bytes[0];
        const std::size_t typeBytes = RECORD_DATA_BYTES[static_cast<std::size_t>(type)];
        if (dataBytes != typeBytes) {
            return "a record of type " + Hex(static_cast<unsigned>(type)) + " must hold " + std::to_string(typeBytes) +
                   " data bytes, not " + std::to_string(dataBytes);
        }
        // An address record's address field is unused and zero; a loader may take a non-zero one as an
        // offset of its own.
        const unsigned address = bytes[1] * 256u + bytes[2];
        // The end record is exempt, so its address may be anything.
        if (type != RECORD_END && address != 0)
            return "a record of type " + Hex(static_cast<unsigned>(type)) + " has the address " + Hex(address >> 8) +
                   Hex(address) + " where it must be 0000";
    }
    unsigned sum = 0;
    for (std::size_t at = 0; at + 1 < bytes.size(); ++at) sum += bytes[at];
    // All bytes of a record, checksum included, add up to 0 modulo 256. For :0400000001020304F2
    // the sum is 0x0E and 0x100 - 0x0E gives 0xF2. The outer mask turns 0x100 into 0 when the
    // sum's low byte is 0.
    const unsigned expected = (0x100u - (sum & 0xFFu)) & 0xFFu;
    if (bytes.back() != expected) return "the checksum is " + Hex(bytes.back()) + " where the record's bytes need " + Hex(expected);
    return {};
}

}  // namespace

std::optional<FirmwareFault> CheckFirmwareHex(std::span<const std::uint8_t> image) {
    const std::vector<Line> lines = Lines(image);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const int number = static_cast<int>(index) + 1;
        int type = -1;
        // An empty line is a fault here, though it is allowed after the end record.
        if (std::string reason = RecordFault(lines[index], type); !reason.empty()) return FirmwareFault{number, reason};
        if (type == RECORD_END) {
            for (std::size_t after = index + 1; after < lines.size(); ++after) {
                if (!lines[after].empty() && !IsClosingCtrlZ(image, lines[after]))
                    return FirmwareFault{static_cast<int>(after) + 1, "text after the end record of line " + std::to_string(number)};
            }
            return std::nullopt;
        }
    }
    return FirmwareFault{static_cast<int>(lines.size()) + 1, "the end record (:00000001FF) is missing"};
}

}  // namespace programmer
