#include "instrument-sim/response_model.h"

#include "afm/sweep_analysis.h"
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"
#include "afm/sweep_trace.h"
#include "protocol/instrument_side.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// The program's sweep of the simulator's filter: the analysis finds the model's own -3 dB edges, since the
// frequency it gives each point is where the simulated generator was.
TEST(SweepPointsTest, TheAnalysisFindsTheModelsEdges) {
    afm::CSweepSettings settings;
    settings.referenceClockHz = 30'000'000;
    ASSERT_EQ(settings.SetFromHz(0, 2'000'000), std::nullopt);
    const double spacingHz = settings.DeltaHz() / 511.0;

    const struct {
        const char* name;
        sim::ResponseSettings response;
    } cases[] = {
        {"band-pass, Q 5", {sim::ResponseKind::BandPass, 1'000'000, 5, 4}},
        {"band-pass, Q 2", {sim::ResponseKind::BandPass, 700'000, 2, 4}},
    };
    for (const auto& c : cases) {
        const sim::CResponseModel model(c.response);
        const std::vector<std::uint8_t> reply =
            model.SweepReply({settings.StartWord(), 0, settings.StepWord()}, *settings.SystemClockHz());
        ASSERT_EQ(reply.size(), protocol::SWEEP_REPLY_BYTES);
        std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> block{};
        std::copy(reply.begin(), reply.end(), block.begin());
        afm::CSweepData data;
        data.StoreBlock(block);
        const afm::SweepTrace trace = afm::TraceOf(data, settings);
        const afm::SweepAnalysis analysis = afm::AnalyseSweep(trace.volts, trace.hz, {});

        // |H| = 1 / sqrt(2) where Q (x - 1/x) = +-1: x = sqrt(1 + 1 / (4 Q^2)) -+ 1 / (2 Q).
        const double q = c.response.q;
        const double root = std::sqrt(1 + 1 / (4 * q * q));
        const double lowHz = c.response.cornerHz * (root - 1 / (2 * q));
        const double highHz = c.response.cornerHz * (root + 1 / (2 * q));
        const afm::LevelCrossing& band = analysis.levels[0];
        ASSERT_TRUE(band.lowHz && band.highHz) << c.name;
        // Within a tenth of a point's spacing; a quarter to a half of one low when the points were placed by
        // dividing the span by 512.
        EXPECT_NEAR(*band.lowHz, lowHz, spacingHz / 10) << c.name;
        EXPECT_NEAR(*band.highHz, highHz, spacingHz / 10) << c.name;
    }
}

}  // namespace
