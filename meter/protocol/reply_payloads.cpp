/*
 * Decodes reply data from the instrument, with multi-byte values least significant byte first.
 */
#include "protocol/reply_payloads.h"

// Standard
#include <algorithm>

namespace protocol {

std::string IdentificationText(std::span<const std::uint8_t> reply) {
    const auto end = std::find(reply.begin(), reply.end(), 0);
    return {reply.begin(), end};
}

std::uint32_t CountFromBytes(std::span<const std::uint8_t, COUNT_REPLY_BYTES> bytes) {
    return bytes[0] | (bytes[1] << 8) | (static_cast<std::uint32_t>(bytes[2]) << 16);
}

std::uint16_t RawSampleValue(std::span<const std::uint8_t, SWEEP_REPLY_BYTES> block, std::size_t point) {
    // Points run from 0 to SWEEP_POINTS - 1; point 511 reads bytes 1022 and 1023.
    return static_cast<std::uint16_t>(block[2 * point] | (block[2 * point + 1] << 8));
}

std::uint16_t SampleValue(std::span<const std::uint8_t, SWEEP_REPLY_BYTES> block, std::size_t point) {
    // Drops the upper six bits: a raw 0xFC05 gives level 5.
    return RawSampleValue(block, point) & SAMPLE_MAX;
}

}  // namespace protocol
