/*
 * Computes CRC-32 one byte per step, using a table built at compile time that holds the effect of
 * eight single-bit shifts for each byte value.
 */
#include "common/crc32.h"

// Standard
#include <array>

namespace checksum {

namespace {

constexpr std::uint32_t REFLECTED_POLYNOMIAL = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < table.size(); ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ REFLECTED_POLYNOMIAL : crc >> 1;
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> TABLE = MakeTable();

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    // Undoes the inversion that ended the previous call, so a returned CRC can be continued; the
    // default 0 becomes all ones. Empty input returns `crc` unchanged.
    crc = ~crc;
    for (const std::uint8_t byte : bytes) crc = TABLE[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
    return Crc32(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), crc);
}

}  // namespace checksum
