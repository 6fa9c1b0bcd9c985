#pragma once

// The rules that turn the settings of an I2C or Microwire chip, as Korvel's setup dialogs collect them,
// into the 12-byte parameter block, and a block back into settings for editing.

#include "catalogue/chip_params.h"

#include <cstdint>
#include <optional>
#include <string>

namespace catalogue {

// Socket pins are numbered 1..8; 0 means "no pin".
inline constexpr int PIN_FIRST = 1;
inline constexpr int PIN_LAST = 8;

// What the setup dialogs' fields accept.
inline constexpr unsigned PIN_FIELD_MAX = 8;
inline constexpr unsigned WRITE_BUFFER_MAX = 255;
inline constexpr unsigned ADDRESS_BITS_MIN = 1;
inline constexpr unsigned ADDRESS_BITS_MAX = 16;
inline constexpr std::uint32_t SIZE_FIELD_MAX = 1048576;
// What the block's 16-bit length can hold. The size field accepts more, but a larger chip cannot be described.
inline constexpr std::uint32_t BLOCK_LENGTH_MAX = 65535;

// The I2C address mode follows the size: one address byte up to 255 bytes, block bits in the device address
// up to 2048 bytes, two address bytes above that.
inline constexpr std::uint8_t I2C_ADDRESS_ONE_BYTE = 0x01;
inline constexpr std::uint8_t I2C_ADDRESS_BLOCK_BITS = 0x11;
inline constexpr std::uint8_t I2C_ADDRESS_TWO_BYTES = 0x00;
inline constexpr std::uint32_t I2C_ONE_BYTE_SIZE_LIMIT = 256;    // sizes below this
inline constexpr std::uint32_t I2C_BLOCK_BITS_SIZE_LIMIT = 2048; // sizes up to and including this
inline constexpr std::uint8_t I2C_DEVICE_ADDRESS_BASE = 0xA0;

struct I2cSettings {
    std::uint8_t powerMask = 0;  // bit n-1 for each powered pin n
    std::uint32_t length = 0;    // chip size in bytes as entered
    std::uint8_t clockPin = 0;
    std::uint8_t dataPin = 0;
    std::uint8_t writeBufferSize = 0;

    bool operator==(const I2cSettings&) const = default;
};

struct MicrowireSettings {
    std::uint8_t typeCode = CHIP_TYPE_MICROWIRE_8;
    std::uint8_t powerMask = 0;
    std::uint32_t length = 0;
    std::uint8_t addressBits = 0;
    std::uint8_t clockPin = 0;
    std::uint8_t chipSelectPin = 0;
    std::uint8_t dataInPin = 0;   // the chip's data input
    std::uint8_t dataOutPin = 0;  // the chip's data output

    bool operator==(const MicrowireSettings&) const = default;
};

// The bytes that follow from the pins alone, which the setup dialogs show while the user edits.
struct PortBytes {
    std::uint8_t deviceAddress = 0;
    std::uint8_t portWriteMask = 0;
    std::uint8_t portReadMask = 0;

    bool operator==(const PortBytes&) const = default;
};

struct BlockResult {
    std::optional<ChipParams> params;  // empty when the settings cannot be stored
    std::string message;               // why not
};

// Bit n-1 for pin n; 0 for any number outside 1..8.
[[nodiscard]] std::uint8_t PinMask(int pin);
// The pin whose mask `mask` is; 0 for a mask that names no single pin.
[[nodiscard]] std::uint8_t PinFromMask(std::uint8_t mask);
// "10100001" for 0xA1: eight digits, most significant bit first.
[[nodiscard]] std::string BinaryText(std::uint8_t value);

[[nodiscard]] std::uint8_t I2cAddressMode(std::uint32_t length);
[[nodiscard]] std::uint8_t I2cDeviceAddress(std::uint8_t powerMask);
[[nodiscard]] PortBytes I2cPortBytes(const I2cSettings& settings);
[[nodiscard]] PortBytes MicrowirePortBytes(const MicrowireSettings& settings);

// The settings a new chip starts with.
[[nodiscard]] I2cSettings DefaultI2cSettings();
[[nodiscard]] MicrowireSettings DefaultMicrowireSettings(std::uint8_t typeCode);

// Refuse a size above BLOCK_LENGTH_MAX rather than keep its low 16 bits, which would describe another chip;
// the Microwire block also refuses an address bit count outside 1..16 and a type code that is not Microwire.
[[nodiscard]] BlockResult BuildI2cBlock(const I2cSettings& settings);
[[nodiscard]] BlockResult BuildMicrowireBlock(const MicrowireSettings& settings);

// The settings a block was built from. Bytes 8 to 10, and the I2C address mode, are not read: they are
// derived again from the settings when the block is rebuilt.
[[nodiscard]] I2cSettings ReadI2cSettings(const ChipParams& params);
[[nodiscard]] MicrowireSettings ReadMicrowireSettings(const ChipParams& params);

}  // namespace catalogue
