#pragma once

// What the hex view puts on the clipboard and what it takes back: the "BinaryData" block (a 32-bit
// little-endian count, then the bytes) and the text of hex lines that other programs can paste.

// Standard
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hexedit {

// The hex lines of the bytes that start at buffer offset firstOffset: lines break where the view's rows
// break, a selection of more than bytesPerRow + 1 bytes has its first line indented to its column, pairs
// are separated by single spaces and every line ends in "\n".
[[nodiscard]] std::string CopyText(std::span<const std::uint8_t> bytes, std::uint32_t firstOffset,
                                   std::uint32_t bytesPerRow);

// The count, little-endian, followed by the bytes.
[[nodiscard]] std::vector<std::uint8_t> BinaryBlock(std::span<const std::uint8_t> bytes);

// The bytes of a block as another program may have written it: no more than are really there, whatever
// its count says, and none from a block too short to hold the count.
[[nodiscard]] std::span<const std::uint8_t> BinaryBlockBytes(std::span<const std::uint8_t> block);

}  // namespace hexedit
