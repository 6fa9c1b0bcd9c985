#pragma once

// What people read off a filter's sweep: the peak, the band edges at -3 dB and -6 dB with their widths and
// centres, Q, the widths further down and the shape factor, or the cut-off of a low-pass or high-pass.
// A band's centre is the geometric mean of its edges, where a resonator's response is symmetric on a
// logarithmic axis; their arithmetic mean lies above it, by 12 % at Q 1, and would make Q as much too high.
// Every crossing is interpolated linearly between the two points either side of it, so a band narrower than
// a few points still gives its width to a fraction of a point.

// Project
#include "settings/profile.h"

// Standard
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace afm {

enum class DetectorLaw { Linear, Logarithmic };

// How the detector's volts stand for the level: in proportion to the amplitude, or falling by a fixed number
// of millivolts per dB (a logarithmic detector).
struct DetectorSettings {
    DetectorLaw law = DetectorLaw::Linear;  // "linear amplitude": -3 dB = 0.7071 x peak volts
    double millivoltsPerDb = 25.0;          // logarithmic: volts fall by this much per dB

    // [Afm] "DetectorLaw" = linear | log, "DetectorMvPerDb" = number. Anything else, and a slope that is not
    // a positive number, gives the default.
    [[nodiscard]] static DetectorSettings Load(const settings::CProfile& profile);
    [[nodiscard]] std::error_code Save(const settings::CProfile& profile) const;
};

// A level below the peak and where the sweep crosses it (linear interpolation between points).
struct LevelCrossing {
    double db = 0;                    // 3, 6, 20, 40, 60 (positive: below the peak); 3 is the half-power point
    std::optional<double> lowHz;      // crossing below the peak's frequency, when the sweep reaches it there
    std::optional<double> highHz;     // crossing above
    std::optional<double> widthHz;    // both found: high - low
    std::optional<double> centreHz;   // both found, low > 0: sqrt(low x high)  (geometric centre)
    std::optional<double> arithmeticCentreHz;  // both found: (low + high) / 2
};

enum class ResponseShape { BandPass, LowPass, HighPass, Flat };

inline constexpr std::array<double, 5> ANALYSIS_LEVELS_DB{3, 6, 20, 40, 60};

struct SweepAnalysis {
    ResponseShape shape = ResponseShape::Flat;
    std::size_t peakPoint = 0;             // the middle of a run of equal highest readings
    double peakHz = 0;
    // The first of the equal highest readings: the point the AFM page's "Max" readout names.
    double peakFirstHz = 0;
    // The sweep reaches the detector's full scale: the top is cut off, so the peak, the edges measured from
    // it and the cut-off are not the filter's.
    bool clipped = false;
    double peakVolts = 0;
    std::array<LevelCrossing, 5> levels;   // 3, 6, 20, 40, 60 dB in this order
    std::optional<double> q3db;            // geometric centre(-3 dB) / width(-3 dB)
    // width at -60 dB over width at -6 dB; when the sweep never reaches -60 dB on both sides, the deepest
    // level reached on both sides is used instead and shapeFactorDb says which (shapeFactorDeepest = true)
    std::optional<double> shapeFactor;
    double shapeFactorDb = 60;
    bool shapeFactorDeepest = false;
    double deepestDb = 0;                  // the lowest level of the sweep relative to the peak
    std::optional<double> cutoffHz;        // LowPass/HighPass: the -3 dB crossing
};

// volts and hz of the same length (512 from a sweep; any length >= 2 works; a longer span is cut to the
// shorter). Never throws; NaN-free: points that are not numbers count as 0 V.
[[nodiscard]] SweepAnalysis AnalyseSweep(std::span<const double> volts, std::span<const double> hz,
                                         const DetectorSettings& detector);

// The level of `volts` in dB relative to `peakVolts` under the detector's law (<= 0 below the peak).
// Linear: 20 log10(volts / peak), limited to -200 dB for 0 V or less.
[[nodiscard]] double LevelDb(double volts, double peakVolts, const DetectorSettings& detector);

// One row of the analysis as the table shows it and the CSV writes it.
struct AnalysisRow {
    std::string quantity;   // "peak_hz", "bandwidth_3db_hz", ...: the CSV's and the scripts' name
    std::string label;      // "Peak frequency", "-3 dB bandwidth", ...: what a person reads in the table
    std::string value;      // full stop for decimals; empty where the sweep does not reach the level
    std::string unit;       // "Hz", "V", "dB" or empty
};
[[nodiscard]] std::vector<AnalysisRow> AnalysisRows(const SweepAnalysis& analysis);

// The rows as CSV: a line "quantity,value,unit", then one line per row; lines end in a line feed.
[[nodiscard]] std::string FormatAnalysisCsv(const SweepAnalysis& analysis);

// Whether `volts` is the detector's full scale (a reading of 1023) or beyond: a sweep whose peak is there is
// clipped.
[[nodiscard]] bool ReachesFullScale(double volts);
// What the window, meter-cli and SCPI tell of a clipped sweep.
inline constexpr const char* CLIPPED_TEXT =
    "clipped: the response reaches the detector's full scale (1023), so the peak, the edges and the cut-off "
    "are wrong; lower the level";

// "band-pass", "low-pass", "high-pass", "flat".
[[nodiscard]] const char* ShapeName(ResponseShape shape);

}  // namespace afm
