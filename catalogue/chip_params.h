#pragma once

// The 12-byte chip parameter block. `meter` sends it to the instrument unchanged before every chip read
// and write, so its layout is fixed byte for byte; the meaning of bytes 3 and 7 depends on the type code.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace catalogue {

inline constexpr std::size_t CHIP_PARAMS_SIZE = 12;

// Byte positions. Multi-byte values are little-endian.
inline constexpr std::size_t PARAM_POWER_MASK = 0;        // pins that carry the supply
inline constexpr std::size_t PARAM_LENGTH_LOW = 1;        // chip size in bytes, bits 0..7
inline constexpr std::size_t PARAM_LENGTH_HIGH = 2;       // chip size in bytes, bits 8..15
inline constexpr std::size_t PARAM_ADDRESS_MODE = 3;      // I2C: 0x01, 0x11 or 0x00 by size
inline constexpr std::size_t PARAM_ADDRESS_BITS = 3;      // Microwire: number of address bits
inline constexpr std::size_t PARAM_CLK_MASK = 4;
inline constexpr std::size_t PARAM_DATA_READ_MASK = 5;    // I2C: data pin; Microwire: chip's data output
inline constexpr std::size_t PARAM_DATA_WRITE_MASK = 6;   // I2C: data pin; Microwire: chip's data input
inline constexpr std::size_t PARAM_WRITE_BUFFER_SIZE = 7; // I2C
inline constexpr std::size_t PARAM_CS_MASK = 7;           // Microwire
inline constexpr std::size_t PARAM_DEVICE_ADDRESS = 8;    // I2C; 0 for Microwire
inline constexpr std::size_t PARAM_PORT_WRITE_MASK = 9;
inline constexpr std::size_t PARAM_PORT_READ_MASK = 10;
inline constexpr std::size_t PARAM_TYPE_CODE = 11;

// Type codes; a type code is also the position of the type's display name in the catalogue.
inline constexpr std::uint8_t CHIP_TYPE_I2C = 0;
inline constexpr std::uint8_t CHIP_TYPE_MICROWIRE_8 = 1;          // 8-bit words
inline constexpr std::uint8_t CHIP_TYPE_MICROWIRE_16 = 2;         // 16-bit words
inline constexpr std::uint8_t CHIP_TYPE_MICROWIRE_16_VARIANT = 3; // 16-bit words, told apart by the instrument
inline constexpr std::uint8_t CHIP_TYPE_LAST_KNOWN = CHIP_TYPE_MICROWIRE_16_VARIANT;

struct ChipParams {
    std::array<std::uint8_t, CHIP_PARAMS_SIZE> bytes{};

    [[nodiscard]] constexpr std::uint16_t length() const {
        return static_cast<std::uint16_t>(bytes[PARAM_LENGTH_LOW] | (bytes[PARAM_LENGTH_HIGH] << 8));
    }
    constexpr void setLength(std::uint16_t length) {
        bytes[PARAM_LENGTH_LOW] = static_cast<std::uint8_t>(length & 0xFF);
        bytes[PARAM_LENGTH_HIGH] = static_cast<std::uint8_t>(length >> 8);
    }
    [[nodiscard]] constexpr std::uint8_t typeCode() const { return bytes[PARAM_TYPE_CODE]; }

    constexpr bool operator==(const ChipParams&) const = default;
};

// The block goes to the instrument as the object's own bytes, so it must have no padding or hidden members.
static_assert(sizeof(ChipParams) == CHIP_PARAMS_SIZE);
static_assert(std::is_standard_layout_v<ChipParams> && std::is_trivially_copyable_v<ChipParams>);

}  // namespace catalogue
