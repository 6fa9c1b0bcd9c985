/*
 * Converts between chip settings and the parameter block, and derives the bytes that depend on
 * pins and size. The two build functions check their settings first and then hand converted masks
 * to one shared layout step, so a refused setting yields a message and no block. The two read
 * functions undo this by turning masks back into pin numbers; they check nothing, so whatever a
 * block holds reaches the caller and is judged only when it is rebuilt. There is no shared state.
 */
#include "catalogue/block_rules.h"

#include <algorithm>
#include <array>

namespace catalogue {

namespace {

[[nodiscard]] std::optional<std::string> CheckLength(std::uint32_t length) {
    if (length <= BLOCK_LENGTH_MAX) return std::nullopt;
    return "a chip of " + std::to_string(length) + " bytes cannot be stored: the chip size holds at most " +
           std::to_string(BLOCK_LENGTH_MAX) + " bytes";
}

// A range test, so it relies on the Microwire type codes being consecutive.
[[nodiscard]] bool IsMicrowireType(std::uint8_t typeCode) {
    return typeCode >= CHIP_TYPE_MICROWIRE_8 && typeCode <= CHIP_TYPE_MICROWIRE_16_VARIANT;
}

// Both buses share the layout; they differ in what byte 3 and bytes 4 to 7 hold.
[[nodiscard]] ChipParams LayOut(std::uint8_t powerMask, std::uint32_t length, std::uint8_t byte3,
                                const std::array<std::uint8_t, 4>& bytes4to7, const PortBytes& port,
                                std::uint8_t typeCode) {
    ChipParams params;
    params.bytes[PARAM_POWER_MASK] = powerMask;
    // The cast keeps the low 16 bits, so callers must have passed CheckLength first: 65536 would
    // be stored as 0.
    params.setLength(static_cast<std::uint16_t>(length));
    params.bytes[PARAM_ADDRESS_MODE] = byte3;
    std::copy(bytes4to7.begin(), bytes4to7.end(), params.bytes.begin() + PARAM_CLK_MASK);
    params.bytes[PARAM_DEVICE_ADDRESS] = port.deviceAddress;
    params.bytes[PARAM_PORT_WRITE_MASK] = port.portWriteMask;
    params.bytes[PARAM_PORT_READ_MASK] = port.portReadMask;
    params.bytes[PARAM_TYPE_CODE] = typeCode;
    return params;
}

}  // namespace

// Pin 1 gives 0x01 and pin 8 gives 0x80. The range check also keeps the shift count from going
// negative for pin 0.
std::uint8_t PinMask(int pin) {
    if (pin < PIN_FIRST || pin > PIN_LAST) return 0;
    return static_cast<std::uint8_t>(1U << (pin - 1));
}

// Searches by comparing with each pin's mask: 0x20 gives 6, while 0x03 matches none and gives 0.
std::uint8_t PinFromMask(std::uint8_t mask) {
    for (int pin = PIN_FIRST; pin <= PIN_LAST; ++pin) {
        if (mask == PinMask(pin)) return static_cast<std::uint8_t>(pin);
    }
    return 0;
}

std::string BinaryText(std::uint8_t value) {
    std::string text(8, '0');
    for (std::size_t bit = 0; bit < text.size(); ++bit) {
        // Index 0 is the leftmost digit, so it tests the highest bit.
        if (value & (0x80U >> bit)) text[bit] = '1';
    }
    return text;
}

// The two limits compare differently: 255 gives 0x01, 256 and 2048 both give 0x11, and 2049 gives
// 0x00.
std::uint8_t I2cAddressMode(std::uint32_t length) {
    if (length < I2C_ONE_BYTE_SIZE_LIMIT) return I2C_ADDRESS_ONE_BYTE;
    if (length <= I2C_BLOCK_BITS_SIZE_LIMIT) return I2C_ADDRESS_BLOCK_BITS;
    return I2C_ADDRESS_TWO_BYTES;
}

std::uint8_t I2cDeviceAddress(std::uint8_t powerMask) {
    // A powered address pin A0..A2 (pins 1..3) is high, and so is that bit of the device address.
    return static_cast<std::uint8_t>(I2C_DEVICE_ADDRESS_BASE + (powerMask & 0x07));
}

PortBytes I2cPortBytes(const I2cSettings& settings) {
    return {I2cDeviceAddress(settings.powerMask), 0, PinMask(settings.dataPin)};
}

// Both masks name the chip's data output, so data-out pin 4 gives 0x08 twice; the device address
// stays 0.
PortBytes MicrowirePortBytes(const MicrowireSettings& settings) {
    const std::uint8_t dataOut = PinMask(settings.dataOutPin);
    return {0, dataOut, dataOut};
}

I2cSettings DefaultI2cSettings() {
    return {.powerMask = PinMask(8), .length = 128, .clockPin = 6, .dataPin = 5, .writeBufferSize = 8};
}

MicrowireSettings DefaultMicrowireSettings(std::uint8_t typeCode) {
    return {.typeCode = typeCode,
            .powerMask = PinMask(8),
            .length = 128,
            .addressBits = 6,
            .clockPin = 2,
            .chipSelectPin = 1,
            .dataInPin = 3,
            .dataOutPin = 4};
}

// Only the size can be refused. A pin outside 1..8 is stored as an empty mask, without a message.
BlockResult BuildI2cBlock(const I2cSettings& settings) {
    if (auto problem = CheckLength(settings.length)) return {std::nullopt, std::move(*problem)};

    // I2C has one data line for both directions, so its mask fills the read and the write byte.
    const std::uint8_t data = PinMask(settings.dataPin);
    return {LayOut(settings.powerMask, settings.length, I2cAddressMode(settings.length),
                   {PinMask(settings.clockPin), data, data, settings.writeBufferSize}, I2cPortBytes(settings),
                   CHIP_TYPE_I2C),
            {}};
}

// The checks run in order and the first that fails supplies the message.
BlockResult BuildMicrowireBlock(const MicrowireSettings& settings) {
    if (!IsMicrowireType(settings.typeCode)) {
        return {std::nullopt, "type code " + std::to_string(settings.typeCode) + " is not a Microwire type"};
    }
    if (settings.addressBits < ADDRESS_BITS_MIN || settings.addressBits > ADDRESS_BITS_MAX) {
        return {std::nullopt, "the address bit count " + std::to_string(settings.addressBits) + " is outside " +
                                  std::to_string(ADDRESS_BITS_MIN) + ".." + std::to_string(ADDRESS_BITS_MAX)};
    }
    if (auto problem = CheckLength(settings.length)) return {std::nullopt, std::move(*problem)};

    return {LayOut(settings.powerMask, settings.length, settings.addressBits,
                   {PinMask(settings.clockPin), PinMask(settings.dataOutPin), PinMask(settings.dataInPin),
                    PinMask(settings.chipSelectPin)},
                   MicrowirePortBytes(settings), settings.typeCode),
            {}};
}

I2cSettings ReadI2cSettings(const ChipParams& params) {
    return {.powerMask = params.bytes[PARAM_POWER_MASK],
            .length = params.length(),
            .clockPin = PinFromMask(params.bytes[PARAM_CLK_MASK]),
            .dataPin = PinFromMask(params.bytes[PARAM_DATA_READ_MASK]),
            .writeBufferSize = params.bytes[PARAM_WRITE_BUFFER_SIZE]};
}

// The type code and address bit count are copied as found; BuildMicrowireBlock is what refuses bad
// ones.
MicrowireSettings ReadMicrowireSettings(const ChipParams& params) {
    return {.typeCode = params.typeCode(),
            .powerMask = params.bytes[PARAM_POWER_MASK],
            .length = params.length(),
            .addressBits = params.bytes[PARAM_ADDRESS_BITS],
            .clockPin = PinFromMask(params.bytes[PARAM_CLK_MASK]),
            .chipSelectPin = PinFromMask(params.bytes[PARAM_CS_MASK]),
            .dataInPin = PinFromMask(params.bytes[PARAM_DATA_WRITE_MASK]),
            .dataOutPin = PinFromMask(params.bytes[PARAM_DATA_READ_MASK])};
}

}  // namespace catalogue
