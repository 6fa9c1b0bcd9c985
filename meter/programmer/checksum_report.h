#pragma once

// The checksums of part of the image as the PROG page shows them and copies them: the range they cover, in
// the addresses of the hex view, then one line for each.

// Standard
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace programmer {

// "Selection 0010 to 001F (16 bytes)" or "Whole image 0000 to 00FF (256 bytes)", then "CRC-32  CBF43926"
// and the others, names padded so the values stand in a column. `first` is the address of bytes[0].
[[nodiscard]] std::string ChecksumReport(std::span<const std::uint8_t> bytes, std::size_t first, bool wholeImage);

// "0010 to 001F (16 bytes)"; "no bytes" for an empty range.
[[nodiscard]] std::string AddressRangeText(std::size_t first, std::size_t count);

}  // namespace programmer
