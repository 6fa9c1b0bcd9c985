#pragma once

// Exchanges with nothing around them: one thread doing poll, read and write on the device, each byte
// written by its own call as meter writes them. They are the yardsticks for meter's figures: what the line
// and the simulator allow when the program adds nothing.

// project
#include "protocol/protocol.h"

// standard
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bench {

struct BareSweepResult {
    long cycles = 0;
    // Empty when the client ran its time; otherwise what went wrong.
    std::string error;
};

// Sweeps with these eight set-up bytes (wire order) until `duration` has passed.
[[nodiscard]] BareSweepResult RunBareSweeps(const std::string& device,
                                            std::span<const std::uint8_t, protocol::SWEEP_PARAMETER_BYTES> parameters,
                                            std::chrono::steady_clock::duration duration);

struct BareChipResult {
    double seconds = 0;
    std::string error;
};

// A chip write of `image` with the chip block `block`, and the read that verifies it, as meter runs them.
[[nodiscard]] BareChipResult RunBareChipWrite(const std::string& device, std::span<const std::uint8_t> block,
                                              std::span<const std::uint8_t> image);

}  // namespace bench
