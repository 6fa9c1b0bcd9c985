#pragma once

// The result lines of meter-cli on standard output: comma-separated text under a header line (comment
// lines start with '#'), or with --json one JSON object per line.

// Project
#include "afm/sweep_analysis.h"
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"
#include "counter/counter_reading.h"
#include "counter/reading_series.h"
#include "programmer/verify_result.h"

// Standard
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace metercli {

[[nodiscard]] std::string IdentityLine(const std::string& identification, const std::string& port, bool json);

// The counter: the header (text only), a line per reading, then the statistics. A reading over range has no
// frequency: the text line leaves it empty, as the log does, and the JSON object has it null and
// "over_range" true.
[[nodiscard]] std::string CountHeader();
[[nodiscard]] std::string CountLine(const counter::CounterReading& reading, bool json);
[[nodiscard]] std::vector<std::string> StatisticsLines(const counter::CReadingSeries& series, bool json);

// A sweep: when it came, its frequencies and the maximum and minimum the page's readouts show; with an
// analysis, after the text line a comment line "# quantity,value,unit" for each figure the sweep reached, or
// in the JSON object its members (null for a level not reached).
[[nodiscard]] std::string SweepHeader();
[[nodiscard]] std::vector<std::string> SweepLines(std::chrono::system_clock::time_point time,
                                                  const afm::CSweepSettings& settings, const afm::CSweepData& data,
                                                  const std::optional<afm::SweepAnalysis>& analysis, bool json);

// A chip job's outcome. `differences` lists every address where the chip and the image differ.
struct ChipOutcome {
    std::string job;   // "read", "write", "verify", "blank"
    std::string chip;
    std::size_t bytes = 0;
    bool ok = true;
    std::string text;  // the words the page would show
    std::string file;  // empty when the job has none
    std::vector<std::size_t> differences;
};
// The text lines: one per difference, as the page's verify error says it, then the summary.
[[nodiscard]] std::vector<std::string> ChipLines(const ChipOutcome& outcome, std::span<const std::uint8_t> expected,
                                                 std::span<const std::uint8_t> found, bool json);

// Every address where `found` differs from `expected`.
[[nodiscard]] std::vector<std::size_t> DifferingAddresses(std::span<const std::uint8_t> expected,
                                                          std::span<const std::uint8_t> found);

// A chip of a production run: its number in the run, its serial number, and whether it verified (a chip
// that did not keeps its number for the next).
[[nodiscard]] std::string SerialLine(std::uint64_t chip, std::uint64_t serial, bool verified, bool json);

// The catalogue's chips.
struct ChipListEntry {
    std::string name;
    std::string type;
    unsigned bytes = 0;
};
[[nodiscard]] std::vector<std::string> ChipListLines(std::span<const ChipListEntry> chips, bool json);

// The end of a firmware upgrade.
[[nodiscard]] std::string UpgradeLine(const std::string& file, bool ok, const std::string& text, bool json);

}  // namespace metercli
