#pragma once

// A sweep as frequencies and volts: the live sweep for the analysis, or a stored reference read back from
// the CSV that the page saves.

// Project
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"

// Standard
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace afm {

struct SweepTrace {
    std::vector<double> hz;
    std::vector<double> volts;
};

// volts = SampleVolts(RawSample(i)) and hz = SweptHz(i) as the CSV writes them, for the 512 points.
[[nodiscard]] SweepTrace TraceOf(const CSweepData& data, const CSweepSettings& settings);

// Reads what FormatSweepCsv writes: the "#" line, the header "point,frequency_hz,raw,volts", then one line per
// point numbered from 0 (a line feed or CR LF after each, a last line without one). The rows must be a sweep:
// frequencies that never fall, inside the start_hz and end_hz of the "#" line where it names them and from
// its start, levels no higher than the detector's full scale and each the volts of its raw sample. Anything
// else gives nullopt and sets `error` to a message naming the line ("line 7: ...").
[[nodiscard]] std::optional<SweepTrace> ParseSweepCsv(std::string_view text, std::string& error);

}  // namespace afm
