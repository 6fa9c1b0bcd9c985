#pragma once

// Where and how each chip of a production run gets its serial number: the --serial option
// "ADDR:BYTES:START[:STEP]" with its --serial-format, the checks against the chip and the number, and the
// stamp into the image before it is written.
//
// The number taken after n numbers were taken is START + n*STEP. The numbering stops with an error rather than wrap
// around 64 bits or stamp a number that its bytes cannot hold, since either would give two chips the same
// serial number.

// Standard
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace production {

enum class SerialFormat {
    LittleEndian,  // "le": binary, least significant byte at ADDR
    BigEndian,     // "be": binary, most significant byte at ADDR
    Ascii,         // "ascii": decimal digits, zero-padded to BYTES
};

// The most bytes a serial number takes: 8 in binary (64 bits), 20 as digits (the digits of 2^64 - 1).
inline constexpr unsigned MOST_BINARY_BYTES = 8;
inline constexpr unsigned MOST_ASCII_BYTES = 20;

struct SerialSpec {
    std::uint64_t address = 0;
    unsigned bytes = 1;
    std::uint64_t start = 0;
    std::uint64_t step = 1;
    SerialFormat format = SerialFormat::LittleEndian;
};

// The word of --serial-format: "le", "be" or "ascii", exactly; else what is wrong (error not empty).
struct SerialFormatInput {
    SerialFormat format = SerialFormat::LittleEndian;
    std::string error;
};

[[nodiscard]] SerialFormatInput ParseSerialFormat(std::string_view word);

// The word for `format` that ParseSerialFormat reads.
[[nodiscard]] std::string_view SerialFormatWord(SerialFormat format);

// The text of --serial, each number decimal or 0x-hex. BYTES is 1 to 8 (1 to 20 for ascii), STEP is not 0
// and START fits in BYTES. On failure, error names the option and the part that is wrong, as in
// "--serial: BYTES must be 1 to 8, not 12".
struct SerialSpecInput {
    SerialSpec spec;
    std::string error;
};

[[nodiscard]] SerialSpecInput ParseSerialSpec(std::string_view text, SerialFormat format);

// Empty when ADDR..ADDR+BYTES lies inside a chip of `chipSize` bytes; else what sticks out, naming the end
// and the chip's size.
[[nodiscard]] std::string CheckSerialInChip(const SerialSpec& spec, std::uint64_t chipSize);

// Empty when `number` fits in BYTES: below 2^(8*BYTES) in binary, at most BYTES digits in ascii.
[[nodiscard]] std::string CheckSerialNumberFits(const SerialSpec& spec, std::uint64_t number);

// A serial number counted from --serial; error not empty when it lies beyond 2^64 - 1.
struct SerialNumber {
    std::uint64_t value = 0;
    std::string error;
};

// START + chips*STEP: the number taken after `chips` numbers were taken.
[[nodiscard]] SerialNumber SerialNumberAfter(const SerialSpec& spec, std::uint64_t chips);

// number + STEP: the number taken after `number`. A source asks for it before it hands `number` out: when
// there is none, the source could not move past `number`, and the next run would stamp it again.
[[nodiscard]] SerialNumber NextSerialNumber(const SerialSpec& spec, std::uint64_t number);

// Writes `number` into image[ADDR .. ADDR+BYTES) in its format and returns an empty text; when the
// bytes lie outside the image or the number does not fit in them, writes nothing and returns why.
[[nodiscard]] std::string Stamp(const SerialSpec& spec, std::uint64_t number, std::span<std::uint8_t> image);

}  // namespace production
