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
#include <string_view>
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

// How a chip of a production run ended.
enum class ChipEnd {
    Verified,
    Written,       // written, with the verify turned off
    VerifyFailed,
    Interrupted,   // Ctrl+C while the chip was under way
    NoDevice,      // the link was lost while the chip was under way
    NotWritten,    // its number was taken, but the chip was not written
};

// A chip of a production run: its number in the run, its serial number, and how it ended. A number is used
// up by its chip whatever became of the chip: a chip that did not verify leaves its number unused.
[[nodiscard]] std::string SerialLine(std::uint64_t chip, std::uint64_t serial, ChipEnd end, bool json);

// "1 chip", "2 chips", "0 chips": every count that the program says with its noun.
[[nodiscard]] std::string Counted(std::uint64_t count, std::string_view noun);

// The chips of a production run, counted by how they ended.
struct ChipCounts {
    std::uint64_t verified = 0;
    std::uint64_t written = 0;  // without a verify
    std::uint64_t failed = 0;   // verify failed, or not written
    std::uint64_t interrupted = 0;
    std::uint64_t lost = 0;  // the link went while the chip was under way

    void Add(ChipEnd end);
    ChipCounts& operator+=(const ChipCounts& other);
    [[nodiscard]] std::uint64_t Chips() const { return verified + written + failed + interrupted + lost; }
    // Whether every chip came out as the run asked.
    [[nodiscard]] bool AllGood() const { return failed + interrupted + lost == 0; }
};

// "3 chips programmed, 2 verified, 0 failed", and ", 1 written without verify", ", 1 interrupted",
// ", 1 lost with the link" for the ends that happened, so that the counts add up to the chips.
[[nodiscard]] std::string ChipSummary(const ChipCounts& counts);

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
