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
#include "benchmarks/sweep_bench_support.h"

// Standard
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Kept so that the compiler cannot drop the work measured.
volatile double g_sink = 0;

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;

    // 445 kHz to 465 kHz on a 180 MHz clock.
    afm::CSweepSettings settings;
    settings.referenceClockHz = 30'000'000;
    settings.multiplierFlag = 1;
    (void)settings.SetFromHz(445'000, 20'000);
    const afm::CSweepData sweeps[] = {bench::Resonance(180.0, 20.0, 2, 1), bench::Resonance(330.0, 20.0, 2, 2)};
    const afm::SweepTrace traces[] = {afm::TraceOf(sweeps[0], settings), afm::TraceOf(sweeps[1], settings)};
    const afm::DetectorSettings detector;

    bench::Measure("AnalyseSweep, 512 points", runs, [&](int i) {
        const afm::SweepTrace& trace = traces[i % 2];
        g_sink = g_sink + afm::AnalyseSweep(trace.volts, trace.hz, detector).peakHz;
    });
    bench::Measure("TraceOf and AnalyseSweep, 512 points", runs, [&](int i) {
        const afm::SweepTrace trace = afm::TraceOf(sweeps[i % 2], settings);
        g_sink = g_sink + afm::AnalyseSweep(trace.volts, trace.hz, detector).peakHz;
    });
    for (const auto& [what, mode] : {std::pair{"CSweepAverager::Add, average of 64", afm::HoldMode::Average},
                                     std::pair{"CSweepAverager::Add, max hold", afm::HoldMode::MaxHold}}) {
        afm::CSweepAverager averager;
        averager.SetMode(mode, afm::CSweepAverager::COUNT_MAX);
        bench::Measure(what, runs, [&](int i) {
            averager.Add(traces[i % 2].volts);
            g_sink = g_sink + averager.Result()[0];
        });
    }
    return 0;
}
