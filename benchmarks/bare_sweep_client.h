#pragma once

// The sweep cycle with nothing around it: one thread doing poll, read and write on the device, each
// command byte written by its own call as meter writes them. It is the yardstick for meter's unpaced
// sweep rate: what the line and the simulator allow when the program adds nothing.

// standard
#include <chrono>
#include <string>

namespace bench {

struct BareSweepResult {
    long cycles = 0;
    // Empty when the client ran its time; otherwise what went wrong.
    std::string error;
};

[[nodiscard]] BareSweepResult RunBareSweeps(const std::string& device, std::chrono::steady_clock::duration duration);

}  // namespace bench
