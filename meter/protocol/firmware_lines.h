#pragma once

// Cuts a firmware image into the lines that go to the instrument's loader. The image is sent as stored,
// without parsing: a line runs up to the next carriage return, which is never sent; a line feed after it
// stays in the image and opens the next line.

// Standard
#include <cstddef>
#include <cstdint>
#include <span>

namespace protocol {

inline constexpr std::uint8_t FIRMWARE_LINE_END = 0x0D;

struct FirmwareLine {
    std::span<const std::uint8_t> bytes;
    // Where the line after this one starts: past the carriage return, or the image's end.
    std::size_t nextPosition;
};

// The line that starts at `position`. A last line without a carriage return ends with the image, and a
// position at or past the end gives an empty line: nothing beyond the image is ever read.
[[nodiscard]] FirmwareLine CutFirmwareLine(std::span<const std::uint8_t> image, std::size_t position);

}  // namespace protocol
