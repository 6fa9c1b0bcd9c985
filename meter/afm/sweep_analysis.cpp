#include "afm/sweep_analysis.h"

// Project
#include "afm/sweep_data.h"
#include "common/ascii_case.h"
#include "common/decimal_text.h"
#include "protocol/reply_payloads.h"

// Standard
#include <algorithm>
#include <cmath>
#include <string_view>

namespace afm {

namespace {

constexpr const char* SECTION = "Afm";
constexpr const char* LAW_KEY = "DetectorLaw";
constexpr const char* SLOPE_KEY = "DetectorMvPerDb";
constexpr std::string_view LINEAR_TEXT = "linear";
constexpr std::string_view LOG_TEXT = "log";

// Below this a linear level is reported as this: 0 V (or a reading below it) has no finite level.
constexpr double FLOOR_DB = -200;
constexpr double MILLIVOLTS_PER_VOLT = 1000;
constexpr double HALF_POWER_LABEL_DB = 3;
const double HALF_POWER_DB = 10 * std::log10(2.0);

// The table's precisions: a tenth of a hertz is far finer than a point's spacing yet shows the interpolation.
constexpr int HZ_DECIMALS = 1;
constexpr int VOLT_DECIMALS = 6;
constexpr int DB_DECIMALS = 1;
constexpr int RATIO_DECIMALS = 3;

double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

double SlopeOf(const DetectorSettings& detector) {
    return std::isfinite(detector.millivoltsPerDb) && detector.millivoltsPerDb > 0 ? detector.millivoltsPerDb
                                                                                    : DetectorSettings{}.millivoltsPerDb;
}

// The volts of a level `db` below `peakVolts`. "-3 dB" is the half-power point, 1 / sqrt(2) of the peak's
// amplitude (3.01 dB): where a resonator's band is exactly its centre over Q.
double ThresholdVolts(double db, double peakVolts, const DetectorSettings& detector) {
    if (db == HALF_POWER_LABEL_DB) db = HALF_POWER_DB;
    if (detector.law == DetectorLaw::Logarithmic) return peakVolts - db * SlopeOf(detector) / MILLIVOLTS_PER_VOLT;
    return peakVolts * std::pow(10.0, -db / 20);
}

// Where the sweep first falls to `threshold` walking away from the peak, one way or the other, with the
// frequency interpolated between the last point above it and the first at or below it.
std::optional<double> Crossing(std::span<const double> volts, std::span<const double> hz, std::size_t peak,
                               double threshold, bool upwards) {
    std::size_t previous = peak;
    while (upwards ? previous + 1 < volts.size() : previous > 0) {
        const std::size_t next = upwards ? previous + 1 : previous - 1;
        const double v = Finite(volts[next]);
        if (v <= threshold) {
            const double above = Finite(volts[previous]);
            const double fraction = above > v ? (above - threshold) / (above - v) : 0.0;
            const double from = Finite(hz[previous]);
            return from + fraction * (Finite(hz[next]) - from);
        }
        previous = next;
    }
    return std::nullopt;
}

LevelCrossing CrossingsAt(double db, double threshold, std::span<const double> volts, std::span<const double> hz,
                          std::size_t peak) {
    LevelCrossing level;
    level.db = db;
    level.lowHz = Crossing(volts, hz, peak, threshold, false);
    level.highHz = Crossing(volts, hz, peak, threshold, true);
    if (level.lowHz && level.highHz) {
        level.widthHz = *level.highHz - *level.lowHz;
        level.arithmeticCentreHz = (*level.lowHz + *level.highHz) / 2;
        if (*level.lowHz > 0) level.centreHz = std::sqrt(*level.lowHz * *level.highHz);
    }
    return level;
}

std::string Hz(const std::optional<double>& hz) { return hz ? text::FixedDecimals(*hz, HZ_DECIMALS) : std::string(); }

std::string Ratio(const std::optional<double>& value) {
    return value ? text::FixedDecimals(*value, RATIO_DECIMALS) : std::string();
}

}  // namespace

DetectorSettings DetectorSettings::Load(const settings::CProfile& profile) {
    const settings::CProfileValues values = profile.Read();
    DetectorSettings result;
    if (text::EqualIgnoringAsciiCase(values.GetString(SECTION, LAW_KEY, LINEAR_TEXT), LOG_TEXT))
        result.law = DetectorLaw::Logarithmic;
    const std::string slope = values.GetString(SECTION, SLOPE_KEY, "");
    const double millivolts = text::LeadingDecimal(slope);
    if (std::isfinite(millivolts) && millivolts > 0) result.millivoltsPerDb = millivolts;
    return result;
}

std::error_code DetectorSettings::Save(const settings::CProfile& profile) const {
    const settings::ProfileValue values[] = {
        {SECTION, LAW_KEY, std::string(law == DetectorLaw::Logarithmic ? LOG_TEXT : LINEAR_TEXT)},
        {SECTION, SLOPE_KEY, text::FixedDecimals(SlopeOf(*this), 3)},
    };
    return profile.WriteValues(values);
}

bool ReachesFullScale(double volts) { return volts >= CSweepData::SampleVolts(protocol::SAMPLE_MAX); }

double LevelDb(double volts, double peakVolts, const DetectorSettings& detector) {
    volts = Finite(volts);
    peakVolts = Finite(peakVolts);
    if (detector.law == DetectorLaw::Logarithmic) {
        return (volts - peakVolts) * MILLIVOLTS_PER_VOLT / SlopeOf(detector);
    }
    if (peakVolts <= 0) return 0;
    if (volts <= 0) return FLOOR_DB;
    return std::max(FLOOR_DB, 20 * std::log10(volts / peakVolts));
}

SweepAnalysis AnalyseSweep(std::span<const double> volts, std::span<const double> hz, const DetectorSettings& detector) {
    const std::size_t points = std::min(volts.size(), hz.size());
    volts = volts.first(points);
    hz = hz.first(points);
    SweepAnalysis analysis;
    for (std::size_t i = 0; i < analysis.levels.size(); ++i) analysis.levels[i].db = ANALYSIS_LEVELS_DB[i];
    if (points == 0) return analysis;

    for (std::size_t point = 1; point < points; ++point) {
        if (Finite(volts[point]) > Finite(volts[analysis.peakPoint])) analysis.peakPoint = point;
    }
    // A peak flattened by the detector's steps or by clipping is a run of equal readings: its middle is the
    // peak, where its first point would sit up to half the run too low.
    const std::size_t first = analysis.peakPoint;
    analysis.peakVolts = Finite(volts[first]);
    std::size_t last = first;
    while (last + 1 < points && Finite(volts[last + 1]) == analysis.peakVolts) ++last;
    analysis.peakPoint = (first + last) / 2;
    analysis.peakHz = (Finite(hz[first]) + Finite(hz[last])) / 2;
    analysis.peakFirstHz = Finite(hz[first]);
    analysis.clipped = ReachesFullScale(analysis.peakVolts);
    const std::size_t peak = analysis.peakPoint;
    // A sweep that never rises above 0 V under the linear law has no level to measure a band against.
    if (detector.law == DetectorLaw::Linear && analysis.peakVolts <= 0) return analysis;

    for (std::size_t i = 0; i < analysis.levels.size(); ++i) {
        const double db = ANALYSIS_LEVELS_DB[i];
        analysis.levels[i] = CrossingsAt(db, ThresholdVolts(db, analysis.peakVolts, detector), volts, hz, peak);
    }
    const LevelCrossing& band = analysis.levels[0];
    if (band.widthHz) {
        analysis.shape = ResponseShape::BandPass;
        if (*band.widthHz > 0 && band.centreHz) analysis.q3db = *band.centreHz / *band.widthHz;
    } else if (band.highHz) {
        analysis.shape = ResponseShape::LowPass;
        analysis.cutoffHz = band.highHz;
    } else if (band.lowHz) {
        analysis.shape = ResponseShape::HighPass;
        analysis.cutoffHz = band.lowHz;
    }

    // The lowest reading on each side of the peak: the deepest level overall, and the shallower of the two
    // is the deepest level that the sweep reaches on both sides.
    const auto lowest = [](std::span<const double> side) {
        double least = Finite(side.front());
        for (const double v : side) least = std::min(least, Finite(v));
        return least;
    };
    const double lowestBelow = lowest(volts.first(peak + 1));
    const double lowestAbove = lowest(volts.subspan(peak));
    analysis.deepestDb = LevelDb(std::min(lowestBelow, lowestAbove), analysis.peakVolts, detector);

    const std::optional<double> width6 = analysis.levels[1].widthHz;
    if (!width6 || *width6 <= 0) return analysis;
    const LevelCrossing& level60 = analysis.levels[4];
    if (level60.widthHz) {
        analysis.shapeFactor = *level60.widthHz / *width6;
        return analysis;
    }
    // Crossed at the reading itself rather than at volts worked back from its level, which rounding could put
    // a hair below the reading and so out of the sweep's reach.
    const double bothSidesVolts = std::max(lowestBelow, lowestAbove);
    const double bothSidesDb = -LevelDb(bothSidesVolts, analysis.peakVolts, detector);
    if (bothSidesDb > analysis.levels[1].db) {
        const LevelCrossing deepest = CrossingsAt(bothSidesDb, bothSidesVolts, volts, hz, peak);
        if (deepest.widthHz) {
            analysis.shapeFactor = *deepest.widthHz / *width6;
            analysis.shapeFactorDb = bothSidesDb;
            analysis.shapeFactorDeepest = true;
        }
    }
    return analysis;
}

const char* ShapeName(ResponseShape shape) {
    switch (shape) {
    case ResponseShape::BandPass: return "band-pass";
    case ResponseShape::LowPass: return "low-pass";
    case ResponseShape::HighPass: return "high-pass";
    case ResponseShape::Flat: return "flat";
    }
    return "flat";
}

std::vector<AnalysisRow> AnalysisRows(const SweepAnalysis& analysis) {
    // Clipping near the top: it says what every figure below it is worth.
    std::vector<AnalysisRow> rows{
        {"shape", "Shape", ShapeName(analysis.shape), ""},
        {"clipped", "Clipped at full scale (1023)", analysis.clipped ? "yes" : "no", ""},
        {"peak_hz", "Peak frequency (middle of the top)", text::FixedDecimals(analysis.peakHz, HZ_DECIMALS), "Hz"},
        // Where the top is a run of equal readings the page's "Max" names its first point, up to half the run
        // below the middle.
        {"peak_first_hz", "Top's first point (the page's Max point)",
         text::FixedDecimals(analysis.peakFirstHz, HZ_DECIMALS), "Hz"},
        {"peak_v", "Peak level", text::FixedDecimals(analysis.peakVolts, VOLT_DECIMALS), "V"},
    };
    for (const LevelCrossing& level : analysis.levels) {
        const std::string db = std::to_string(static_cast<int>(level.db));
        const std::string key = db + "db";
        const std::string below = "-" + db + " dB ";
        rows.push_back({"low_" + key + "_hz", below + "lower edge", Hz(level.lowHz), "Hz"});
        rows.push_back({"high_" + key + "_hz", below + "upper edge", Hz(level.highHz), "Hz"});
        rows.push_back({"centre_" + key + "_hz", below + "centre (geometric)", Hz(level.centreHz), "Hz"});
        rows.push_back({"arithmetic_centre_" + key + "_hz", below + "arithmetic centre", Hz(level.arithmeticCentreHz),
                        "Hz"});
        rows.push_back({"bandwidth_" + key + "_hz", below + "bandwidth", Hz(level.widthHz), "Hz"});
    }
    rows.push_back({"q_3db", "Q (geometric centre / -3 dB bandwidth)", Ratio(analysis.q3db), ""});
    // Which level the shape factor stands on says nothing without one.
    const bool shaped = analysis.shapeFactor.has_value();
    const std::string factorLevel = shaped ? text::FixedDecimals(analysis.shapeFactorDb, DB_DECIMALS) : "";
    rows.push_back({"shape_factor", "Shape factor (-" + (shaped ? factorLevel : std::string("60")) + " dB / -6 dB)",
                    Ratio(analysis.shapeFactor), ""});
    rows.push_back({"shape_factor_db", "Shape factor's lower level", shaped ? factorLevel : "", "dB"});
    rows.push_back({"shape_factor_deepest", "Shape factor at the deepest level reached",
                    shaped ? (analysis.shapeFactorDeepest ? "yes" : "no") : "", ""});
    rows.push_back({"deepest_db", "Deepest level", text::FixedDecimals(analysis.deepestDb, DB_DECIMALS), "dB"});
    rows.push_back({"cutoff_hz", "Cut-off (-3 dB)", Hz(analysis.cutoffHz), "Hz"});
    return rows;
}

std::string FormatAnalysisCsv(const SweepAnalysis& analysis) {
    std::string csv = "quantity,value,unit\n";
    for (const AnalysisRow& row : AnalysisRows(analysis)) csv += row.quantity + ',' + row.value + ',' + row.unit + '\n';
    return csv;
}

}  // namespace afm
