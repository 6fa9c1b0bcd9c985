/*
 * Computes seven checksums of a byte block and formats them as hex. Two CRCs share one shift loop
 * that takes the top bit first, while the Modbus one runs low bit first. AllChecksums gathers
 * every result with its digit count, which HexValue later uses as the width.
 */
#include "common/checksums.h"

// Project
#include "common/crc32.h"

// Standard
#include <cstdio>

namespace checksum {

namespace {

// Bit by bit: the images are at most a few hundred KiB, and nobody waits for a checksum of them.
template <typename Value>
Value MostSignificantBitFirst(std::span<const std::uint8_t> bytes, Value polynomial, Value crc) {
    constexpr int WIDTH = 8 * sizeof(Value);
    constexpr Value TOP = static_cast<Value>(Value{1} << (WIDTH - 1));
    for (const std::uint8_t byte : bytes) {
        // The byte enters at the top of the register: 0x31 is mixed into a 16-bit CRC as 0x3100,
        // into an 8-bit one unshifted.
        crc = static_cast<Value>(crc ^ (static_cast<Value>(byte) << (WIDTH - 8)));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<Value>((crc & TOP) ? (crc << 1) ^ polynomial : crc << 1);
    }
    return crc;
}

}  // namespace

std::uint16_t Crc16CcittFalse(std::span<const std::uint8_t> bytes) {
    return MostSignificantBitFirst<std::uint16_t>(bytes, 0x1021, 0xFFFF);
}

std::uint16_t Crc16Modbus(std::span<const std::uint8_t> bytes) {
    // Reflected: 0xA001 is 0x8005 with its bits in the other order.
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        // Reflected, so the byte enters at the low end and bits leave to the right.
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

std::uint8_t Crc8(std::span<const std::uint8_t> bytes) { return MostSignificantBitFirst<std::uint8_t>(bytes, 0x07, 0); }

// Sum16 wraps at 65536, a multiple of 256, so its low byte is still right: 0x01DD gives 0xDD.
std::uint8_t Sum8(std::span<const std::uint8_t> bytes) { return static_cast<std::uint8_t>(Sum16(bytes)); }

std::uint16_t Sum16(std::span<const std::uint8_t> bytes) {
    std::uint16_t sum = 0;
    for (const std::uint8_t byte : bytes) sum = static_cast<std::uint16_t>(sum + byte);
    return sum;
}

std::uint8_t Xor8(std::span<const std::uint8_t> bytes) {
    std::uint8_t result = 0;
    for (const std::uint8_t byte : bytes) result ^= byte;
    return result;
}

std::array<SChecksum, CHECKSUM_COUNT> AllChecksums(std::span<const std::uint8_t> bytes) {
    return {{
        {"CRC-32", "crc32", Crc32(bytes), 8},
        {"CRC-16/CCITT-FALSE", "crc16-ccitt-false", Crc16CcittFalse(bytes), 4},
        {"CRC-16/MODBUS", "crc16-modbus", Crc16Modbus(bytes), 4},
        {"CRC-8", "crc8", Crc8(bytes), 2},
        {"Sum-8", "sum8", Sum8(bytes), 2},
        {"Sum-16", "sum16", Sum16(bytes), 4},
        {"XOR-8", "xor8", Xor8(bytes), 2},
    }};
}

std::string HexValue(const SChecksum& checksum) {
    char text[16];
    // The precision pads with zeros but never cuts: 0x1DD with 4 digits gives "01DD", so `digits`
    // must match the value's width.
    std::snprintf(text, sizeof text, "%.*X", checksum.digits, static_cast<unsigned>(checksum.value));
    return text;
}

}  // namespace checksum
