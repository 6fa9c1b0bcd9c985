#pragma once

// The data that the instrument's replies carry, read the way the pages use it.

// Project
#include "protocol/protocol.h"

// Standard
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace protocol {

inline constexpr std::uint32_t COUNT_MAX = 0xFFFFFF;
inline constexpr std::size_t SWEEP_POINTS = SWEEP_REPLY_BYTES / 2;
// Samples carry 10 significant bits; the bits above them are not part of the level.
inline constexpr std::uint16_t SAMPLE_MAX = 0x3FF;

// The identification text: up to the first zero byte or the end of the reply, whichever comes first.
[[nodiscard]] std::string IdentificationText(std::span<const std::uint8_t> reply);

[[nodiscard]] std::uint32_t CountFromBytes(std::span<const std::uint8_t, COUNT_REPLY_BYTES> bytes);

// All 16 bits of sample `point` of a sweep reply, as the instrument sent them.
[[nodiscard]] std::uint16_t RawSampleValue(std::span<const std::uint8_t, SWEEP_REPLY_BYTES> block, std::size_t point);
// Its level: the same sample within 0 to SAMPLE_MAX.
[[nodiscard]] std::uint16_t SampleValue(std::span<const std::uint8_t, SWEEP_REPLY_BYTES> block, std::size_t point);

}  // namespace protocol
