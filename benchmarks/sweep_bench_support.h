#pragma once

// What the sweep benchmarks share: a resonance as the instrument's block brings it, and the timing of a step
// run many times.

// Project
#include "afm/sweep_data.h"
#include "protocol/protocol.h"

// Standard
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace bench {

// A sweep of a resonance whose peak of 1000 (in 10-bit levels) sits at point `peak` and falls to half at
// `halfWidth` points from it, with noise of up to `noise` levels either way.
inline afm::CSweepData Resonance(double peak, double halfWidth, int noise = 0, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> spread(-noise, noise);
    std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> block{};
    for (std::size_t point = 0; point < afm::CSweepData::POINTS; ++point) {
        const double detune = (static_cast<double>(point) - peak) / halfWidth;
        const int level = std::clamp(static_cast<int>(1000.0 / (1.0 + detune * detune)) + spread(random), 0, 1023);
        block[2 * point] = static_cast<std::uint8_t>(level);
        block[2 * point + 1] = static_cast<std::uint8_t>(level >> 8);
    }
    afm::CSweepData data;
    data.StoreBlock(block);
    return data;
}

// Runs `step(i)` `runs` times and prints the median and mean time of one run.
inline void Measure(const char* what, int runs, const std::function<void(int)>& step) {
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step(i);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    const double mean = std::accumulate(micros.begin(), micros.end(), 0.0) / static_cast<double>(micros.size());
    std::printf("%-58s median %8.2f us   mean %8.2f us   (%d runs)\n", what, micros[micros.size() / 2], mean, runs);
}

}  // namespace bench
