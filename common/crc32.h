#pragma once

// CRC-32 as zlib's crc32() computes it (also gzip's, PNG's and Ethernet's): the reflected polynomial
// 0xEDB88320, started at all ones and inverted at the end. "123456789" gives 0xCBF43926.

// Standard
#include <cstdint>
#include <span>
#include <string_view>

namespace checksum {

// The CRC of `bytes`; given the CRC of what came before them, the CRC of the whole, as zlib's
// crc32(crc, bytes, length) continues one: Crc32(b, Crc32(a)) == Crc32(a followed by b).
[[nodiscard]] std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
[[nodiscard]] std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace checksum
