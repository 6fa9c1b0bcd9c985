#pragma once

// What the analysis plot shows, apart from any painting: the curves in the plot's unit (volts, or dB
// relative to the live sweep's peak), the live sweep minus the reference where their frequencies overlap,
// the ranges of both axes, the ticks with their texts, and the mapping of a frequency and a level onto the
// plot's area. Every curve keeps its own frequencies: a reference taken over other frequencies is drawn
// where it was measured, never point by point against the live sweep's axis.

// Project
#include "afm/sweep_analysis.h"
#include "afm/sweep_trace.h"

// Standard
#include <optional>
#include <string>
#include <vector>

namespace afm {

enum class LevelScale { Volts, Db };

// A curve as drawn: a level per frequency, in ascending frequency.
struct PlotCurve {
    std::vector<double> hz;
    std::vector<double> level;
};

struct AnalysisCurves {
    LevelScale scale = LevelScale::Db;
    // What the legend calls the curves: "Live", "Average of 4", "Reference (stored at 10:42:07)"...
    std::string liveName;
    std::string referenceName;
    PlotCurve live;
    PlotCurve reference;   // empty without a reference
    // Shown instead of the two curves: live minus reference, in the scale's unit, at the reference's
    // frequencies inside the live sweep's.
    std::optional<PlotCurve> difference;
    // The live sweep's -3 dB crossings (or cut-off), marked across the plot.
    std::vector<double> edgesHz;
};

// The levels of `trace`: its volts, or dB relative to `peakVolts` under the detector's law.
[[nodiscard]] PlotCurve LevelsOf(const SweepTrace& trace, LevelScale scale, double peakVolts,
                                 const DetectorSettings& detector);

// The live sweep's volts at `hz`, interpolated linearly between its points; nullopt outside its frequencies.
[[nodiscard]] std::optional<double> VoltsAt(const SweepTrace& trace, double hz);

// Live minus reference at each reference frequency that the live sweep covers: volts, or the difference of
// the two levels in dB (relative to the live peak, so the same under either law).
[[nodiscard]] PlotCurve DifferenceOf(const SweepTrace& live, const SweepTrace& reference, LevelScale scale,
                                     double livePeakVolts, const DetectorSettings& detector);

struct AxisRange {
    double low = 0;
    double high = 1;
};

// The frequencies of every curve shown; levels from the curves, widened to whole ticks: volts from 0,
// dB down from at least 0, a difference around 0.
[[nodiscard]] AxisRange FrequencyRange(const AnalysisCurves& curves);
[[nodiscard]] AxisRange LevelRange(const AnalysisCurves& curves);

// Round values (1, 2 or 5 times a power of ten apart) inside the range, at most about `most` of them, and
// their spacing.
struct Ticks {
    std::vector<double> values;
    double step = 1;
};
[[nodiscard]] Ticks NiceTicks(AxisRange range, int most);

// A frequency as the entry takes it back, with as many decimals as the ticks' spacing needs: "455k",
// "452.5k", "10.7M", "800".
[[nodiscard]] std::string FrequencyText(double hz, double stepHz);
// A level tick: "-20", "0.5".
[[nodiscard]] std::string LevelText(double level, double step);
// The level axis's title: "Level (dB rel. peak)", "Level (V)", "Live - reference (dB)"...
[[nodiscard]] std::string LevelTitle(const AnalysisCurves& curves);

// The plot's area in pixels and the ranges it shows: frequency left to right, level bottom to top.
class CAnalysisFrame {
public:
    CAnalysisFrame(double left, double top, double width, double height, AxisRange hz, AxisRange level)
        : m_left(left), m_top(top), m_width(width), m_height(height), m_hz(hz), m_level(level) {}

    [[nodiscard]] double X(double hz) const;
    [[nodiscard]] double Y(double level) const;
    [[nodiscard]] AxisRange Hz() const { return m_hz; }
    [[nodiscard]] AxisRange Level() const { return m_level; }

private:
    double m_left;
    double m_top;
    double m_width;
    double m_height;
    AxisRange m_hz;
    AxisRange m_level;
};

}  // namespace afm
