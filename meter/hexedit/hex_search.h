#pragma once

// What the user types into the Find, Go To and Fill boxes, turned into bytes, an address and a byte (or a
// message that says what is wrong with it), and the search for a byte sequence in the image, either way round, wrapping
// at the ends.

// Standard
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hexedit {

enum class ESearchKind {
    // Pairs of hex digits, one pair a byte; spaces may separate the pairs ("4F 4B" or "4F4B").
    HexBytes,
    // Printable ASCII, each character one byte, case as typed.
    Text
};

// The bytes to look for, or what is wrong with the input (error not empty, bytes empty).
struct SSearchPattern {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

[[nodiscard]] SSearchPattern ParseSearchPattern(std::string_view input, ESearchKind kind);

// The pattern as the notices show it: "4F 4B" for bytes, "\"OK\"" for text.
[[nodiscard]] std::string DescribePattern(std::span<const std::uint8_t> bytes, ESearchKind kind);

// An address typed in hex (an optional "0x" in front) within an image of `length` bytes, or what is wrong
// with it (error not empty).
struct SAddressInput {
    std::uint32_t address = 0;
    std::string error;
};

[[nodiscard]] SAddressInput ParseAddress(std::string_view input, std::uint32_t length);

// One byte typed in hex ("FF", "f", "0xA5"), or what is wrong with it (error not empty).
struct SByteInput {
    std::uint8_t value = 0;
    std::string error;
};

[[nodiscard]] SByteInput ParseByte(std::string_view input);

enum class EDirection { Forward, Backward };

struct SMatch {
    std::uint32_t offset = 0;
    // The search went past one end of the image and went on from the other.
    bool wrapped = false;
};

// Forward: the first match that starts at `from` or after it, else the first from the start. Backward: the
// last match that starts before `from`, else the last of all. Overlapping matches count, so a step from one
// match to the next moves the start by as little as one byte. Nothing for an empty pattern or no match.
[[nodiscard]] std::optional<SMatch> FindPattern(std::span<const std::uint8_t> data,
                                                std::span<const std::uint8_t> pattern, std::uint32_t from,
                                                EDirection direction);

}  // namespace hexedit
