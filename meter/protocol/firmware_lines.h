#pragma once

// Cuts a firmware image into the lines that go to the instrument's loader. The image is sent as stored,
// without parsing: a line runs up to the next carriage return, which is never sent; a line feed after it
// stays in the image and opens the next line. A line feed with no carriage return before it (the line end
// of most toolchains' hex files) ends its line as well and likewise opens the next, so such a file puts on
// the wire exactly the bytes of its carriage-return copy.

// Standard
#include <cstddef>
#include <cstdint>
#include <span>

namespace protocol {

inline constexpr std::uint8_t FIRMWARE_LINE_END = 0x0D;
inline constexpr std::uint8_t FIRMWARE_LINE_FEED = 0x0A;

struct FirmwareLine {
    std::span<const std::uint8_t> bytes;
    // Where the line after this one starts: past the carriage return, on the line feed that ended this
    // line, or the image's end.
    std::size_t nextPosition;
};

// The line that starts at `position`. Its first byte belongs to it even when it is a line feed (the one
// that opens it). A last line without a line end ends with the image, and a position at or past the end
// gives an empty line: nothing beyond the image is ever read.
[[nodiscard]] FirmwareLine CutFirmwareLine(std::span<const std::uint8_t> image, std::size_t position);

}  // namespace protocol
