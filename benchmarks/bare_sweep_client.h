#pragma once

// The sweep cycle with nothing around it: one thread doing poll, read and write on the device, each
// command byte written by its own call as meter writes them. It is the yardstick for meter's unpaced
// sweep rate: what the line and the simulator allow when the program adds nothing.

// project
#include "protocol/protocol.h"

// standard
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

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

}  // namespace bench
