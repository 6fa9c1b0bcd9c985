// Speed of the sweep analysis on one sweep of 512 points, the budget being 50 us a sweep:
//  1. AnalyseSweep on a resonance with noise, alternating two sweeps whose peaks sit far apart;
//  2. the same from the sweep's block: TraceOf then AnalyseSweep, as meter-cli and the analysis window do;
//  3. adding a sweep to an average of 64 and to a max hold.
// Each figure is the median and the mean of many runs, in microseconds.
//
//   sweep-analysis-bench [runs]

// Project
#include "afm/sweep_analysis.h"
#include "afm/sweep_averager.h"
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"
#include "afm/sweep_trace.h"
#include "protocol/protocol.h"

// Standard
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Kept so that the compiler cannot drop the work measured.
volatile double g_sink = 0;

// A sweep of a resonance whose peak sits at `peak`, in 10-bit levels, with a little noise.
afm::CSweepData Resonance(double peak, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-2, 2);
    std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> block{};
    for (std::size_t point = 0; point < afm::CSweepData::POINTS; ++point) {
        const double detune = (static_cast<double>(point) - peak) / 20.0;
        const int level = std::clamp(static_cast<int>(1000.0 / (1.0 + detune * detune)) + noise(random), 0, 1023);
        block[2 * point] = static_cast<std::uint8_t>(level);
        block[2 * point + 1] = static_cast<std::uint8_t>(level >> 8);
    }
    afm::CSweepData data;
    data.StoreBlock(block);
    return data;
}

// Runs `step(i)` `runs` times and prints the median and mean time of one run.
void Measure(const char* what, int runs, const std::function<void(int)>& step) {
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

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;

    // 445 kHz to 465 kHz on a 180 MHz clock.
    afm::CSweepSettings settings;
    settings.referenceClockHz = 30'000'000;
    settings.multiplierFlag = 1;
    (void)settings.SetFromHz(445'000, 20'000);
    const afm::CSweepData sweeps[] = {Resonance(180.0, 1), Resonance(330.0, 2)};
    const afm::SweepTrace traces[] = {afm::TraceOf(sweeps[0], settings), afm::TraceOf(sweeps[1], settings)};
    const afm::DetectorSettings detector;

    Measure("AnalyseSweep, 512 points", runs, [&](int i) {
        const afm::SweepTrace& trace = traces[i % 2];
        g_sink = g_sink + afm::AnalyseSweep(trace.volts, trace.hz, detector).peakHz;
    });
    Measure("TraceOf and AnalyseSweep, 512 points", runs, [&](int i) {
        const afm::SweepTrace trace = afm::TraceOf(sweeps[i % 2], settings);
        g_sink = g_sink + afm::AnalyseSweep(trace.volts, trace.hz, detector).peakHz;
    });
    for (const auto& [what, mode] : {std::pair{"CSweepAverager::Add, average of 64", afm::HoldMode::Average},
                                     std::pair{"CSweepAverager::Add, max hold", afm::HoldMode::MaxHold}}) {
        afm::CSweepAverager averager;
        averager.SetMode(mode, afm::CSweepAverager::COUNT_MAX);
        Measure(what, runs, [&](int i) {
            averager.Add(traces[i % 2].volts);
            g_sink = g_sink + averager.Result()[0];
        });
    }
    return 0;
}
