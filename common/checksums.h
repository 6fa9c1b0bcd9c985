#pragma once

// The checksums firmware engineers quote for a block of memory, each as the CRC catalogue (Greg Cook's
// "Catalogue of parametrised CRC algorithms") or the usual hex editor computes it. Over "123456789":
//
//   CRC-32              zlib's crc32()                                    CBF43926
//   CRC-16/CCITT-FALSE  poly 0x1021, init 0xFFFF, not reflected, no xor   29B1
//   CRC-16/MODBUS       poly 0x8005, init 0xFFFF, reflected, no xor       4B37
//   CRC-8               poly 0x07, init 0, not reflected, no xor          F4  (the catalogue's plain CRC-8)
//   sum-8, sum-16       the bytes added, kept to 8 or 16 bits             DD, 01DD
//   XOR-8               the bytes exclusive-ored                          31

// Standard
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace checksum {

[[nodiscard]] std::uint16_t Crc16CcittFalse(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::uint16_t Crc16Modbus(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::uint8_t Crc8(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::uint8_t Sum8(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::uint16_t Sum16(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::uint8_t Xor8(std::span<const std::uint8_t> bytes);

// One of them over a block, as it is shown and as a script asks for it.
struct SChecksum {
    std::string_view name;     // "CRC-32", as people write it
    std::string_view keyword;  // "crc32", as a command line takes it
    std::uint32_t value = 0;
    int digits = 0;  // hex digits of its width: 8, 4 or 2
};

inline constexpr std::size_t CHECKSUM_COUNT = 7;

// Every checksum above over `bytes`, in the order of the table.
[[nodiscard]] std::array<SChecksum, CHECKSUM_COUNT> AllChecksums(std::span<const std::uint8_t> bytes);

// The value in upper-case hex with all the digits of its width: "0000ABCD" for a CRC-32.
[[nodiscard]] std::string HexValue(const SChecksum& checksum);

}  // namespace checksum
