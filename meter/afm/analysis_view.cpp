/*
 * Turns sweep traces into plot curves, chooses axis ranges and tick steps for them, formats the
 * labels and maps values to pixels. Curves come first, since the ranges are taken from their
 * points; a range then gives the ticks, whose step sets how many decimals a label needs. The free
 * functions keep no state, so each result depends on the arguments alone.
 */
#include "afm/analysis_view.h"

// Standard
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace afm {

namespace {

// dB below the peak that the axis shows at most: a dead point (-200 dB under the linear law) would
// otherwise squeeze the filter's skirts into a few pixels.
constexpr double DEEPEST_SHOWN_DB = -120;
constexpr double DB_TICK = 10;

// The smallest of 1, 2, 5 or 10 times a power of ten that is at least `value` (> 0).
double NiceCeiling(double value) {
    // For 0.03 the power is 0.01, and 5 is the first factor that reaches it, giving 0.05.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        // The slack keeps a value that rounding left a hair above a nice step from jumping to the
        // next one.
        if (factor * power >= value * (1 - 1e-12)) return factor * power;
    }
    return 10 * power;
}

void Widen(AxisRange& range, const std::vector<double>& values) {
    for (const double value : values) {
        // Callers start with low above high; if no value is finite the range stays that way, which
        // is how they recognise an empty one.
        if (!std::isfinite(value)) continue;
        range.low = std::min(range.low, value);
        range.high = std::max(range.high, value);
    }
}

// Text of `value` with `decimals` places, without trailing zeros after the point.
std::string Decimal(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result = text;
    // Only text with a point is trimmed, or "100" would shrink to "1".
    if (result.find('.') != std::string::npos) {
        result.erase(result.find_last_not_of('0') + 1);
        if (result.back() == '.') result.pop_back();
    }
    // A small negative value that rounds to zero would otherwise be labelled "-0".
    if (result == "-0") return std::string(1, '0');
    return result;
}

// The decimals that tell apart values `step` apart.
int DecimalsFor(double step) {
    // Counts the places until the scaled step is whole within a tolerance: 0.05 becomes 0.5, then
    // 5, so two decimals.
    int decimals = 0;
    while (decimals < 9 && std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) >
                               1e-6 * std::pow(10.0, decimals) * std::max(1.0, step))
        ++decimals;
    return decimals;
}

}  // namespace

PlotCurve LevelsOf(const SweepTrace& trace, LevelScale scale, double peakVolts, const DetectorSettings& detector) {
    PlotCurve curve;
    curve.hz = trace.hz;
    curve.level.reserve(trace.volts.size());
    for (const double volts : trace.volts)
        curve.level.push_back(scale == LevelScale::Volts ? volts : LevelDb(volts, peakVolts, detector));
    return curve;
}

// Reads the trace between its points by straight-line interpolation and returns nothing outside
// its span. The frequencies must ascend, as the binary search relies on it.
std::optional<double> VoltsAt(const SweepTrace& trace, double hz) {
    const std::size_t count = std::min(trace.hz.size(), trace.volts.size());
    if (count == 0 || hz < trace.hz.front() || hz > trace.hz[count - 1]) return std::nullopt;
    const auto above = std::lower_bound(trace.hz.begin(), trace.hz.begin() + static_cast<std::ptrdiff_t>(count), hz);
    const auto index = static_cast<std::size_t>(above - trace.hz.begin());
    // An exact hit is returned as stored. Past this test hz lies strictly between two points, so
    // the division below cannot be by zero.
    if (index == 0 || trace.hz[index] == hz) return trace.volts[index];
    const double lowHz = trace.hz[index - 1];
    // With 1 V at 100 Hz and 3 V at 200 Hz, 150 Hz gives the fraction 0.5 and so 2 V.
    const double fraction = (hz - lowHz) / (trace.hz[index] - lowHz);
    return trace.volts[index - 1] + fraction * (trace.volts[index] - trace.volts[index - 1]);
}

// The live trace is read at the reference's frequencies, so the two sweeps need not share an axis.
// Both levels are taken against the live peak; each against its own would hide a change in overall
// level.
PlotCurve DifferenceOf(const SweepTrace& live, const SweepTrace& reference, LevelScale scale, double livePeakVolts,
                       const DetectorSettings& detector) {
    PlotCurve curve;
    const std::size_t count = std::min(reference.hz.size(), reference.volts.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<double> volts = VoltsAt(live, reference.hz[i]);
        // Reference points outside the live sweep are left out, so the curve may be shorter than
        // the reference or empty.
        if (!volts) continue;
        curve.hz.push_back(reference.hz[i]);
        curve.level.push_back(scale == LevelScale::Volts
                                  ? *volts - reference.volts[i]
                                  : LevelDb(*volts, livePeakVolts, detector) -
                                        LevelDb(reference.volts[i], livePeakVolts, detector));
    }
    return curve;
}

AxisRange FrequencyRange(const AnalysisCurves& curves) {
    AxisRange range{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    // An empty difference falls through to the two curves, so the axis still shows their
    // frequencies.
    if (curves.difference && !curves.difference->hz.empty()) {
        Widen(range, curves.difference->hz);
    } else {
        Widen(range, curves.live.hz);
        Widen(range, curves.reference.hz);
    }
    if (range.low > range.high) return {0, 1};
    // A single frequency is widened by 1 Hz each way to give the axis a span.
    if (range.low == range.high) return {range.low - 1, range.high + 1};
    return range;
}

AxisRange LevelRange(const AnalysisCurves& curves) {
    AxisRange range{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    if (curves.difference) {
        Widen(range, curves.difference->level);
        const double unit = curves.scale == LevelScale::Db ? 1.0 : 0.01;
        const double largest = range.low > range.high ? 0 : std::max(std::abs(range.low), std::abs(range.high));
        // The axis is symmetric about zero and reaches at least 1 dB or 0.01 V, so tiny
        // differences are not blown up. Differences from -3 to 1.2 dB give -5 to 5.
        const double half = NiceCeiling(std::max(largest, unit));
        return {-half, half};
    }
    Widen(range, curves.live.level);
    Widen(range, curves.reference.level);
    if (range.low > range.high) range = {0, 0};
    if (curves.scale == LevelScale::Volts) return {0, NiceCeiling(std::max(range.high, 0.1))};
    // Levels from -47 to -0.4 dB give an axis from -50 to 0.
    const double low = std::max(DEEPEST_SHOWN_DB, std::floor(range.low / DB_TICK) * DB_TICK);
    const double high = std::max(0.0, std::ceil(range.high / DB_TICK) * DB_TICK);
    // Keeps at least one 10 dB step on the axis, even when all levels sit at the peak or there are
    // none.
    return {std::min(low, high - DB_TICK), high};
}

Ticks NiceTicks(AxisRange range, int most) {
    Ticks ticks;
    const double span = range.high - range.low;
    if (!(span > 0) || most < 1) return ticks;
    // Rounding the step up limits the count: 0 to 35 with `most` 5 needs 7, takes 10 and yields 0,
    // 10, 20, 30.
    ticks.step = NiceCeiling(span / most);
    // Starts at the first multiple of the step inside the range. The slack at the end saves a last
    // tick that repeated adding pushed just past the top.
    for (double value = std::ceil(range.low / ticks.step) * ticks.step; value <= range.high + ticks.step * 1e-9;
         value += ticks.step)
        ticks.values.push_back(std::abs(value) < ticks.step * 1e-9 ? 0.0 : value);
    return ticks;
}

std::string FrequencyText(double hz, double stepHz) {
    double unit = 1;
    const char* suffix = "";
    // The step counts too, so that 0 on an axis with 2000 Hz steps reads "0k"; 12500 with a step
    // of 500 reads "12.5k".
    if (std::abs(hz) >= 1e6 || stepHz >= 1e6) {
        unit = 1e6;
        suffix = "M";
    } else if (std::abs(hz) >= 1e3 || stepHz >= 1e3) {
        unit = 1e3;
        suffix = "k";
    }
    std::string text = Decimal(hz / unit, DecimalsFor(stepHz / unit));
    text.append(suffix);
    return text;
}

std::string LevelText(double level, double step) { return Decimal(level, DecimalsFor(step)); }

std::string LevelTitle(const AnalysisCurves& curves) {
    if (curves.difference)
        return curves.scale == LevelScale::Db ? "Live - reference (dB)" : "Live - reference (V)";
    return curves.scale == LevelScale::Db ? "Level (dB rel. peak)" : "Level (V)";
}

double CAnalysisFrame::X(double hz) const {
    const double span = m_hz.high - m_hz.low;
    // Without a span every value goes to the middle, which avoids dividing by zero.
    if (!(span > 0)) return m_left + m_width / 2;
    return m_left + (hz - m_hz.low) / span * m_width;
}

double CAnalysisFrame::Y(double level) const {
    const double span = m_level.high - m_level.low;
    if (!(span > 0)) return m_top + m_height / 2;
    // Measured down from the top, so the highest level is at m_top. Nothing is clamped: a level
    // below the range lands under the frame.
    return m_top + (m_level.high - level) / span * m_height;
}

}  // namespace afm
