// The analysis of the simulator's filters, swept as the instrument sweeps them, against the figures of the
// filter itself: where its gain falls to 1 / sqrt(2) of its top, the geometric centre, Q, and the clipping
// of a level that reaches the detector's full scale.

// Project
#include "afm/sweep_analysis.h"
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"
#include "afm/sweep_trace.h"
#include "instrument-sim/response_model.h"
#include "protocol/instrument_side.h"

// Google Test
#include <gtest/gtest.h>

// Standard
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr std::uint32_t kClockHz = 180'000'000;
constexpr double kCornerHz = 1'000'000;

struct ModelFigures {
    double topHz = 0;
    double topGain = 0;
    std::optional<double> lowHz;   // the -3 dB crossing below the top
    std::optional<double> highHz;  // above it
};

// Where the model's gain falls to `target` between `from` (above it) and `to` (below it), by halving.
double CrossingOf(const sim::CResponseModel& model, double from, double to, double target) {
    for (int i = 0; i < 200; ++i) {
        const double middle = (from + to) / 2;
        (model.GainAt(middle) > target ? from : to) = middle;
    }
    return (from + to) / 2;
}

// The filter's own figures between `startHz` and `endHz`, found on its gain rather than on a sweep.
ModelFigures FiguresOf(const sim::CResponseModel& model, double startHz, double endHz) {
    ModelFigures figures;
    double topHz = startHz;
    constexpr int kSteps = 200'000;
    for (int i = 0; i <= kSteps; ++i) {
        const double hz = startHz + (endHz - startHz) * i / kSteps;
        if (model.GainAt(hz) > model.GainAt(topHz)) topHz = hz;
    }
    // The top to a hair, then the edges either side of it.
    const double step = (endHz - startHz) / kSteps;
    for (double lo = std::max(startHz, topHz - step), hi = std::min(endHz, topHz + step); hi - lo > 1e-6;) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        (model.GainAt(a) < model.GainAt(b) ? lo : hi) = (model.GainAt(a) < model.GainAt(b) ? a : b);
        topHz = (lo + hi) / 2;
    }
    figures.topHz = topHz;
    figures.topGain = model.GainAt(topHz);
    const double halfPower = figures.topGain / std::sqrt(2.0);
    if (model.GainAt(startHz) < halfPower) figures.lowHz = CrossingOf(model, topHz, startHz, halfPower);
    if (model.GainAt(endHz) < halfPower) figures.highHz = CrossingOf(model, topHz, endHz, halfPower);
    return figures;
}

afm::CSweepSettings SweepFrom(double startHz, double endHz) {
    afm::CSweepSettings settings;
    settings.referenceClockHz = kClockHz;
    EXPECT_FALSE(settings.SetFromHz(static_cast<std::uint32_t>(startHz), static_cast<std::uint32_t>(endHz - startHz)));
    return settings;
}

// The model swept as the simulator answers a sweep, read as the program reads the reply.
afm::SweepAnalysis AnalysisOf(const sim::CResponseModel& model, const afm::CSweepSettings& settings) {
    const auto bytes = settings.SweepParameterBytes();
    const std::vector<std::uint8_t> reply = model.SweepReply(protocol::DecodeSweepSetupBytes(bytes), kClockHz);
    afm::CSweepData data;
    data.StoreBlock(std::span<const std::uint8_t, protocol::SWEEP_REPLY_BYTES>(reply.data(), reply.size()));
    const afm::SweepTrace trace = afm::TraceOf(data, settings);
    return afm::AnalyseSweep(trace.volts, trace.hz, {});
}

std::string Figure(const std::optional<double>& value, int decimals) {
    if (!value) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    return text;
}

TEST(AnalysisFiguresTest, SimulatorFiltersGiveTheirOwnCentreEdgesAndQ) {
    struct Case {
        const char* name;
        sim::ResponseKind kind;
        double q;
        double passVolts;
        double startHz;
        double endHz;
    };
    const Case cases[] = {
        {"band-pass Q 1", sim::ResponseKind::BandPass, 1, 4, 0, 4'000'000},
        {"band-pass Q 2", sim::ResponseKind::BandPass, 2, 4, 0, 2'500'000},
        {"band-pass Q 5", sim::ResponseKind::BandPass, 5, 4, 400'000, 1'600'000},
        {"band-pass Q 50", sim::ResponseKind::BandPass, 50, 4, 940'000, 1'060'000},
        {"band-pass Q 100", sim::ResponseKind::BandPass, 100, 4, 970'000, 1'030'000},
        {"band-pass Q 5, 5 V", sim::ResponseKind::BandPass, 5, 5, 400'000, 1'600'000},
        {"low-pass Q 0.7071", sim::ResponseKind::LowPass, 0.7071, 4, 0, 3'000'000},
        {"low-pass Q 1", sim::ResponseKind::LowPass, 1, 4, 0, 3'000'000},
        // Its top stands 6.3 dB above the pass band: -3 dB from the top it is a band, as a person reads it.
        {"low-pass Q 2, 2 V", sim::ResponseKind::LowPass, 2, 2, 0, 3'000'000},
        {"low-pass Q 2", sim::ResponseKind::LowPass, 2, 4, 0, 3'000'000},
    };
    std::printf("%-20s %-8s %14s %14s %14s %14s %9s %9s %s\n", "filter", "source", "low -3 dB Hz", "high -3 dB Hz",
                "centre Hz", "cut-off Hz", "Q", "top V", "clipped");
    for (const Case& c : cases) {
        const sim::CResponseModel model({c.kind, kCornerHz, c.q, c.passVolts});
        const afm::CSweepSettings settings = SweepFrom(c.startHz, c.endHz);
        const afm::SweepAnalysis a = AnalysisOf(model, settings);
        const ModelFigures m = FiguresOf(model, settings.StartHz(), settings.EndHz());
        const double topVolts = c.passVolts * m.topGain;
        const bool reachesFullScale = model.SampleAt(m.topHz) == protocol::SAMPLE_MAX;
        const bool bandPass = c.kind == sim::ResponseKind::BandPass;
        const bool twoEdges = m.lowHz && m.highHz;
        const std::optional<double> modelCentre =
            twoEdges ? std::optional<double>(std::sqrt(*m.lowHz * *m.highHz)) : std::nullopt;
        const std::optional<double> modelQ =
            twoEdges ? std::optional<double>(*modelCentre / (*m.highHz - *m.lowHz)) : std::nullopt;
        const afm::LevelCrossing& band = a.levels[0];
        std::printf("%-20s %-8s %14s %14s %14s %14s %9s %9.3f %s\n", c.name, "model", Figure(m.lowHz, 1).c_str(),
                    Figure(m.highHz, 1).c_str(), Figure(modelCentre, 1).c_str(),
                    Figure(bandPass || m.lowHz ? std::nullopt : m.highHz, 1).c_str(), Figure(modelQ, 4).c_str(),
                    std::min(topVolts, 5.0), reachesFullScale ? "yes" : "no");
        std::printf("%-20s %-8s %14s %14s %14s %14s %9s %9.3f %s\n", "", "analysis", Figure(band.lowHz, 1).c_str(),
                    Figure(band.highHz, 1).c_str(), Figure(band.centreHz, 1).c_str(), Figure(a.cutoffHz, 1).c_str(),
                    Figure(a.q3db, 4).c_str(), a.peakVolts, a.clipped ? "yes" : "no");

        EXPECT_EQ(a.clipped, reachesFullScale) << c.name;
        if (reachesFullScale) continue;  // the figures of a clipped sweep are not the filter's: that is the flag
        // A point's spacing, and the generator runs up to a step above the frequency a point is told at.
        const double spacingHz = (c.endHz - c.startHz) / 511;
        // Each -3 dB crossing that the filter has inside the sweep, and none that it has not.
        ASSERT_EQ(band.lowHz.has_value(), m.lowHz.has_value()) << c.name;
        ASSERT_EQ(band.highHz.has_value(), m.highHz.has_value()) << c.name;
        if (m.lowHz) {
            EXPECT_NEAR(*band.lowHz, *m.lowHz, spacingHz) << c.name;
        }
        if (m.highHz) {
            EXPECT_NEAR(*band.highHz, *m.highHz, spacingHz) << c.name;
        }
        if (bandPass) {
            EXPECT_EQ(a.shape, afm::ResponseShape::BandPass) << c.name;
            ASSERT_TRUE(band.centreHz && a.q3db) << c.name;
            EXPECT_NEAR(*band.centreHz, kCornerHz, spacingHz) << c.name;
            EXPECT_NEAR(*a.q3db, c.q, 0.01 * c.q) << c.name;
        } else if (!m.lowHz) {
            EXPECT_EQ(a.shape, afm::ResponseShape::LowPass) << c.name;
            ASSERT_TRUE(a.cutoffHz) << c.name;
            EXPECT_NEAR(*a.cutoffHz, *m.highHz, spacingHz) << c.name;
        }
    }
}

}  // namespace
