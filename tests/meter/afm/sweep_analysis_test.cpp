// Project
#include "afm/sweep_analysis.h"
#include "afm/sweep_data.h"
#include "common/atomic_file.h"
#include "common/decimal_text.h"
#include "protocol/reply_payloads.h"
#include "support/temp_folder.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace afm {
namespace {

constexpr std::size_t kPoints = 512;
constexpr double kPeakVolts = 2.5;
// A sweep over 455 kHz +- 20 kHz, as an IF filter is swept.
constexpr double kStartHz = 435'000;
constexpr double kStopHz = 475'000;
constexpr double kSpacingHz = (kStopHz - kStartHz) / (kPoints - 1);
constexpr double kCentreHz = 455'000;
constexpr double kQ = 91;  // a 5 kHz band at -3 dB
constexpr double kLogMvPerDb = 25;

std::vector<double> Frequencies(double startHz = kStartHz, double stopHz = kStopHz) {
    std::vector<double> hz(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) hz[i] = startHz + (stopHz - startHz) * static_cast<double>(i) / (kPoints - 1);
    return hz;
}

// A gain curve sampled at `hz`, as a linear detector gives it.
std::vector<double> Volts(const std::vector<double>& hz, const std::function<double(double)>& gain) {
    std::vector<double> volts;
    for (const double f : hz) volts.push_back(kPeakVolts * gain(f));
    return volts;
}

// The Lorentzian: the amplitude of a single resonance, symmetric in frequency, down 3 dB at centre +- width / 2.
std::function<double(double)> Lorentzian(double centreHz, double widthHz) {
    return [=](double f) { return 1 / std::sqrt(1 + std::pow((f - centreHz) / (widthHz / 2), 2)); };
}

// A two-pole low-pass of quality q: down 3 dB at the corner for q = 1 / sqrt(2).
std::function<double(double)> LowPass(double cornerHz, double q) {
    return [=](double f) {
        const double x = f / cornerHz;
        return 1 / std::sqrt(std::pow(1 - x * x, 2) + std::pow(x / q, 2));
    };
}

const LevelCrossing& Level(const SweepAnalysis& analysis, double db) {
    for (const LevelCrossing& level : analysis.levels)
        if (level.db == db) return level;
    return analysis.levels[0];
}

// No field of the analysis is a NaN or infinite.
void ExpectFinite(const SweepAnalysis& a) {
    const auto finite = [](const std::optional<double>& v) { return !v || std::isfinite(*v); };
    EXPECT_TRUE(std::isfinite(a.peakHz) && std::isfinite(a.peakVolts) && std::isfinite(a.deepestDb));
    EXPECT_TRUE(finite(a.q3db) && finite(a.shapeFactor) && finite(a.cutoffHz) && std::isfinite(a.shapeFactorDb));
    for (const LevelCrossing& l : a.levels)
        EXPECT_TRUE(finite(l.lowHz) && finite(l.highHz) && finite(l.widthHz) && finite(l.centreHz)) << l.db;
}

// The width of a Lorentzian of -3 dB width `widthHz` where it has fallen to `gain` of its peak.
double LorentzianWidth(double widthHz, double gain) { return widthHz * std::sqrt(1 / (gain * gain) - 1); }

double Gain(double db) { return std::pow(10, -db / 20); }

struct BandCase {
    const char* name;
    std::vector<double> volts;
    double centreHz;
    double widthHz;    // at -3 dB
    double width6Hz;   // at -6 dB
    double toleranceHz;
};

TEST(SweepAnalysisTest, BandPassGivesCentreWidthAndQ) {
    const std::vector<double> hz = Frequencies();
    const double widthHz = kCentreHz / kQ;
    std::vector<double> noisy = Volts(hz, Lorentzian(kCentreHz, widthHz));
    std::mt19937 random(27);
    std::normal_distribution<double> noise(0, 0.005);  // 5 mV on 2.5 V
    for (double& v : noisy) v += noise(random);
    // Clipped at 2 V: the flat top's middle is the peak, and the levels count from 2 V.
    const double clip = 2;
    std::vector<double> clipped = Volts(hz, Lorentzian(kCentreHz, widthHz));
    for (double& v : clipped) v = std::min(v, clip);
    const double narrowHz = 1.5 * kSpacingHz;
    const BandCase cases[] = {
        {"Lorentzian", Volts(hz, Lorentzian(kCentreHz, widthHz)), kCentreHz, widthHz,
         LorentzianWidth(widthHz, Gain(6)), kSpacingHz},
        // A band of under two points still comes out within a point.
        {"narrow Lorentzian", Volts(hz, Lorentzian(kCentreHz + 33, narrowHz)), kCentreHz + 33, narrowHz,
         LorentzianWidth(narrowHz, Gain(6)), kSpacingHz},
        {"Lorentzian with noise", noisy, kCentreHz, widthHz, LorentzianWidth(widthHz, Gain(6)), 2 * kSpacingHz},
        {"clipped Lorentzian", clipped, kCentreHz, LorentzianWidth(widthHz, clip / kPeakVolts * std::sqrt(0.5)),
         LorentzianWidth(widthHz, clip / kPeakVolts * Gain(6)), kSpacingHz},
    };
    for (const BandCase& c : cases) {
        const SweepAnalysis a = AnalyseSweep(c.volts, hz, DetectorSettings{});
        ExpectFinite(a);
        EXPECT_EQ(a.shape, ResponseShape::BandPass) << c.name;
        EXPECT_NEAR(a.peakHz, c.centreHz, kSpacingHz) << c.name;
        ASSERT_TRUE(a.levels[0].widthHz && a.q3db && a.levels[1].widthHz) << c.name;
        EXPECT_NEAR(*a.levels[0].centreHz, c.centreHz, c.toleranceHz) << c.name;
        EXPECT_NEAR(*a.levels[0].widthHz, c.widthHz, c.toleranceHz) << c.name;
        EXPECT_NEAR(*a.q3db, c.centreHz / c.widthHz, 0.03 * c.centreHz / c.widthHz) << c.name;
        EXPECT_NEAR(*a.levels[1].widthHz, c.width6Hz, c.toleranceHz) << c.name;
        EXPECT_FALSE(a.cutoffHz) << c.name;
    }
}

TEST(SweepAnalysisTest, ShapesWithoutABand) {
    const std::vector<double> hz = Frequencies();
    // The low-pass swept from well below its corner, where its level is the pass band's.
    const double cornerHz = 20'000;
    const std::vector<double> lowHz = Frequencies(1'000, 100'000);
    const struct {
        const char* name;
        std::vector<double> hz;
        std::vector<double> volts;
        ResponseShape shape;
        std::size_t peakPoint;
        std::optional<double> cutoffHz;
        double spacingHz;
    } cases[] = {
        {"two-pole low-pass", lowHz, Volts(lowHz, LowPass(cornerHz, 1 / std::sqrt(2.0))), ResponseShape::LowPass, 0,
         cornerHz, lowHz[1] - lowHz[0]},
        // A resonance below and above the sweep: seen from inside the sweep, a low-pass and a high-pass.
        {"peak at the first point", hz, Volts(hz, Lorentzian(kStartHz, kCentreHz / kQ)), ResponseShape::LowPass, 0,
         kStartHz + kCentreHz / kQ / 2, kSpacingHz},
        {"peak at the last point", hz, Volts(hz, Lorentzian(kStopHz, kCentreHz / kQ)), ResponseShape::HighPass,
         kPoints - 1, kStopHz - kCentreHz / kQ / 2, kSpacingHz},
        // All of it is the peak: its middle.
        {"flat line", hz, std::vector<double>(kPoints, 1.0), ResponseShape::Flat, 255, std::nullopt, kSpacingHz},
        {"nothing at all", hz, std::vector<double>(kPoints, 0.0), ResponseShape::Flat, 255, std::nullopt, kSpacingHz},
    };
    for (const auto& c : cases) {
        const SweepAnalysis a = AnalyseSweep(c.volts, c.hz, DetectorSettings{});
        ExpectFinite(a);
        EXPECT_EQ(a.shape, c.shape) << c.name;
        EXPECT_EQ(a.peakPoint, c.peakPoint) << c.name;
        EXPECT_FALSE(a.levels[0].widthHz || a.q3db || a.shapeFactor) << c.name;
        ASSERT_EQ(a.cutoffHz.has_value(), c.cutoffHz.has_value()) << c.name;
        if (c.cutoffHz) {
            EXPECT_NEAR(*a.cutoffHz, *c.cutoffHz, c.spacingHz) << c.name;
        }
    }
}

TEST(SweepAnalysisTest, NumbersThatAreNotNumbersCountAsNothing) {
    const std::vector<double> hz = Frequencies();
    std::vector<double> volts = Volts(hz, Lorentzian(kCentreHz, kCentreHz / kQ));
    volts[3] = std::numeric_limits<double>::quiet_NaN();
    volts[400] = std::numeric_limits<double>::infinity();
    const SweepAnalysis a = AnalyseSweep(volts, hz, DetectorSettings{});
    ExpectFinite(a);
    EXPECT_NEAR(a.peakHz, kCentreHz, kSpacingHz);
    const std::vector<double> two{1.0, 0.5};
    const SweepAnalysis shortest = AnalyseSweep(two, std::vector<double>{100, 200}, DetectorSettings{});
    EXPECT_EQ(shortest.shape, ResponseShape::LowPass);
    ASSERT_TRUE(shortest.cutoffHz);
    // 0.7071 V lies 58.6 % of the way from 1 V to 0.5 V.
    EXPECT_NEAR(*shortest.cutoffHz, 100 + 100 * (1 - std::sqrt(0.5)) / 0.5, 0.01);
}

// A logarithmic detector's volts fall in proportion to the dB: the same filter gives another curve, and only
// the right law reads its band back.
TEST(SweepAnalysisTest, DetectorLawDecidesWhatThreeDbIs) {
    const std::vector<double> hz = Frequencies();
    const auto gain = Lorentzian(kCentreHz, kCentreHz / kQ);
    std::vector<double> logVolts;
    for (const double f : hz) logVolts.push_back(kPeakVolts + 20 * std::log10(gain(f)) * kLogMvPerDb / 1000);
    const DetectorSettings logarithmic{DetectorLaw::Logarithmic, kLogMvPerDb};

    const SweepAnalysis byLog = AnalyseSweep(logVolts, hz, logarithmic);
    ASSERT_TRUE(byLog.levels[0].widthHz && byLog.levels[1].widthHz);
    EXPECT_NEAR(*byLog.levels[0].widthHz, kCentreHz / kQ, kSpacingHz);
    EXPECT_NEAR(*byLog.levels[1].widthHz, LorentzianWidth(kCentreHz / kQ, Gain(6)), kSpacingHz);
    // Read as linear, -3 dB of 2.5 V is 1.77 V: 29 dB down on this detector, where this sweep never goes.
    const SweepAnalysis byLinear = AnalyseSweep(logVolts, hz, DetectorSettings{});
    EXPECT_EQ(byLinear.shape, ResponseShape::Flat);

    EXPECT_NEAR(LevelDb(kPeakVolts - 0.075, kPeakVolts, logarithmic), -3, 1e-9);
    EXPECT_NEAR(LevelDb(kPeakVolts * std::sqrt(0.5), kPeakVolts, DetectorSettings{}), -3.0103, 1e-4);
    EXPECT_EQ(LevelDb(0, kPeakVolts, DetectorSettings{}), -200);
}

TEST(SweepAnalysisTest, ShapeFactorFromSixtyDbOrTheDeepestLevel) {
    // A Gaussian falls in dB with the square of the distance from its centre: 60 dB down at +- 15 kHz here, so
    // its -N dB width is 30 kHz x sqrt(N / 60) and its shape factor sqrt(10).
    const double sixtyDbHz = 15'000;
    const auto gain = [&](double f) { return std::pow(10, -3 * std::pow((f - kCentreHz) / sixtyDbHz, 2)); };
    const auto widthAt = [&](double db) { return 2 * sixtyDbHz * std::sqrt(db / 60); };
    const std::vector<double> hz = Frequencies();
    const SweepAnalysis reached = AnalyseSweep(Volts(hz, gain), hz, DetectorSettings{});
    ASSERT_TRUE(reached.shapeFactor);
    EXPECT_FALSE(reached.shapeFactorDeepest);
    EXPECT_EQ(reached.shapeFactorDb, 60);
    EXPECT_NEAR(*reached.shapeFactor, std::sqrt(10.0), 0.01 * std::sqrt(10.0));

    // Swept over +- 12 kHz it reaches 60 x (12 / 15)^2 = 38.4 dB at the edges and no further.
    const double edgeDb = 38.4;
    const std::vector<double> narrow = Frequencies(kCentreHz - 12'000, kCentreHz + 12'000);
    const SweepAnalysis shallow = AnalyseSweep(Volts(narrow, gain), narrow, DetectorSettings{});
    EXPECT_FALSE(Level(shallow, 40).widthHz || Level(shallow, 60).widthHz);
    ASSERT_TRUE(Level(shallow, 20).widthHz && shallow.shapeFactor);
    EXPECT_TRUE(shallow.shapeFactorDeepest);
    EXPECT_NEAR(shallow.shapeFactorDb, edgeDb, 0.01);
    EXPECT_NEAR(shallow.deepestDb, -edgeDb, 0.01);
    EXPECT_NEAR(*shallow.shapeFactor, widthAt(edgeDb) / widthAt(6), 0.01 * widthAt(edgeDb) / widthAt(6));
}

TEST(SweepAnalysisTest, DetectorSettingsInTheSettingsFile) {
    const testsupport::TempFolder folder;
    const settings::CProfile profile(folder / "meter.ini");
    const struct {
        const char* text;
        DetectorLaw law;
        double millivoltsPerDb;
    } cases[] = {
        {"[Afm]\nDetectorLaw=log\nDetectorMvPerDb=21.5\n", DetectorLaw::Logarithmic, 21.5},
        {"[Afm]\nDetectorLaw=linear\n", DetectorLaw::Linear, 25},
        // A slope of nothing or less would put every level at the peak or above it.
        {"[Afm]\nDetectorLaw=LOG\nDetectorMvPerDb=-3\n", DetectorLaw::Logarithmic, 25},
        {"[Afm]\nDetectorLaw=square\n", DetectorLaw::Linear, 25},
        {"[Afm]\nDetectorLaw=log\nDetectorMvPerDb=0\n", DetectorLaw::Logarithmic, 25},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(fileio::WriteFileAtomically(profile.File(), c.text));
        const DetectorSettings loaded = DetectorSettings::Load(profile);
        EXPECT_EQ(loaded.law, c.law) << c.text;
        EXPECT_EQ(loaded.millivoltsPerDb, c.millivoltsPerDb) << c.text;
    }
    ASSERT_FALSE((DetectorSettings{DetectorLaw::Logarithmic, 18.25}.Save(profile)));
    const DetectorSettings saved = DetectorSettings::Load(profile);
    EXPECT_EQ(saved.law, DetectorLaw::Logarithmic);
    EXPECT_EQ(saved.millivoltsPerDb, 18.25);
}

// A top cut off at full scale: the analysis names the middle of the run of equal readings, tells its first
// point beside it (what the page's "Max" names), and says that the figures are not the filter's.
TEST(SweepAnalysisTest, ClippedTopIsToldAndItsFirstPointNamed) {
    const std::vector<double> hz = Frequencies();
    const double fullScale = CSweepData::SampleVolts(protocol::SAMPLE_MAX);
    std::vector<double> volts = Volts(hz, Lorentzian(kCentreHz, kCentreHz / kQ));
    for (double& v : volts) v = std::min(fullScale, 1.6 * fullScale * v);
    const auto first = static_cast<std::size_t>(std::find(volts.begin(), volts.end(), fullScale) - volts.begin());
    const auto last = static_cast<std::size_t>(volts.rend() - std::find(volts.rbegin(), volts.rend(), fullScale)) - 1;
    ASSERT_LT(first + 10, last);
    const SweepAnalysis a = AnalyseSweep(volts, hz, DetectorSettings{});
    EXPECT_TRUE(a.clipped);
    EXPECT_EQ(a.peakPoint, (first + last) / 2);
    EXPECT_EQ(a.peakFirstHz, hz[first]);
    const std::string csv = FormatAnalysisCsv(a);
    EXPECT_NE(csv.find("\nclipped,yes,\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\npeak_first_hz," + text::FixedDecimals(hz[first], 1) + ",Hz\n"), std::string::npos) << csv;
    // A reading one count below full scale is a measurement.
    for (double& v : volts) v = std::min(v, CSweepData::SampleVolts(protocol::SAMPLE_MAX - 1));
    EXPECT_FALSE(AnalyseSweep(volts, hz, DetectorSettings{}).clipped);
}

TEST(SweepAnalysisTest, CsvRowsLeaveLevelsNotReachedEmpty) {
    const std::vector<double> hz = Frequencies();
    const SweepAnalysis a = AnalyseSweep(Volts(hz, Lorentzian(kCentreHz, kCentreHz / kQ)), hz, DetectorSettings{});
    ASSERT_TRUE(a.levels[0].widthHz);
    const std::string csv = FormatAnalysisCsv(a);
    EXPECT_EQ(csv.substr(0, csv.find('\n', csv.find('\n') + 1) + 1), "quantity,value,unit\nshape,band-pass,\n");
    EXPECT_NE(csv.find("\nbandwidth_3db_hz," + text::FixedDecimals(*a.levels[0].widthHz, 1) + ",Hz\n"),
              std::string::npos) << csv;
    EXPECT_NE(csv.find("\nbandwidth_60db_hz,,Hz\n"), std::string::npos) << csv;
}

}  // namespace
}  // namespace afm
