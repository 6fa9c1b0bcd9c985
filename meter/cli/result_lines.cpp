/*
 * Formats counter readings, sweeps, chip jobs and upgrades as output lines, in plain text or, with
 * the json flag, as one JSON object a line. The formatting functions return their strings and
 * print nothing, so the caller decides where the lines go. They share no changing state and can be
 * called in any order. For a run of several chips, the wording of each chip's end comes from one
 * table, while ChipCounts tallies the same ends for the closing summary.
 */
#include "cli/result_lines.h"

// Project
#include "afm/sweep_trace.h"
#include "common/decimal_text.h"
#include "common/json_line.h"
#include "counter/reading_log.h"
#include "counter/statistics_text.h"

// Standard
#include <algorithm>

namespace metercli {

namespace {

// As the AFM page's readouts and CSV show a level.
constexpr int VOLT_DECIMALS = 6;

// Serves the text rows only; the JSON members take the converted number itself, without this fixed
// number of decimals.
std::string Volts(std::uint16_t raw) { return text::FixedDecimals(afm::CSweepData::SampleVolts(raw), VOLT_DECIMALS); }

// The UTC offset is looked up for the moment being shown, not for the present one, so a time on
// the other side of a clock change keeps its own offset.
std::string LocalTime(std::chrono::system_clock::time_point time) {
    return counter::IsoTime(time, counter::LocalUtcOffset(time));
}

// The analysis's members, named as its CSV rows name them.
void AddAnalysis(cli::CJsonLine& line, const afm::SweepAnalysis& analysis) {
    line.Add("clipped", analysis.clipped)
        .Add("shape", afm::ShapeName(analysis.shape))
        .Add("peak_hz", analysis.peakHz)
        .Add("peak_first_hz", analysis.peakFirstHz)
        .Add("peak_v", analysis.peakVolts);
    for (const afm::LevelCrossing& level : analysis.levels) {
        // The level becomes part of the member names: a level of 3.0 gives "3db" and so
        // "low_3db_hz". The cast drops decimals, so two levels within the same whole decibel would
        // get the same names.
        const std::string db = std::to_string(static_cast<int>(level.db)) + "db";
        line.Add("low_" + db + "_hz", level.lowHz)
            .Add("high_" + db + "_hz", level.highHz)
            .Add("centre_" + db + "_hz", level.centreHz)
            .Add("arithmetic_centre_" + db + "_hz", level.arithmeticCentreHz)
            .Add("bandwidth_" + db + "_hz", level.widthHz);
    }
    line.Add("q_3db", analysis.q3db).Add("shape_factor", analysis.shapeFactor);
    // Without a shape factor its two companions are written as null rather than left out, so a
    // reader finds both members in either case.
    if (analysis.shapeFactor) {
        line.Add("shape_factor_db", analysis.shapeFactorDb).Add("shape_factor_deepest", analysis.shapeFactorDeepest);
    } else {
        line.AddNull("shape_factor_db").AddNull("shape_factor_deepest");
    }
    line.Add("deepest_db", analysis.deepestDb).Add("cutoff_hz", analysis.cutoffHz);
}

}  // namespace

// The port is told only in JSON; the text form is the identification alone.
std::string IdentityLine(const std::string& identification, const std::string& port, bool json) {
    if (!json) return identification;
    return cli::CJsonLine().Add("identification", identification).Add("port", port).Text();
}

// ---- counter ------------------------------------------------------------------------------------------

std::string CountHeader() { return counter::LOG_COLUMNS; }

std::string CountLine(const counter::CounterReading& reading, bool json) {
    // Worked out once from the reading's own time, so the text and JSON forms show the same local
    // time.
    const int utcOffset = counter::LocalUtcOffset(reading.time);
    if (!json) {
        std::string line = counter::FormatLogLine(reading, utcOffset);
        // Lines are returned without their line end, so a newline from the log format is taken off
        // here. The test for an empty line comes first because back() on an empty string is
        // undefined.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }
    // The frequency depends on the count together with the gate and input choices, whereas over
    // range is judged from the raw count alone.
    return cli::CJsonLine()
        .Add("time", counter::IsoTime(reading.time, utcOffset))
        .Add("gate_s", counter::GateSeconds(reading.choices.gateIndex))
        .Add("input_divider", counter::InputDivisor(reading.choices.inputIndex))
        .Add("count", reading.count)
        .Add("frequency_hz", counter::CountToHz(reading.count, reading.choices))
        .Add("over_range", counter::IsOverRange(reading.count))
        .Text();
}

std::vector<std::string> StatisticsLines(const counter::CReadingSeries& series, bool json) {
    if (!json) {
        std::vector<std::string> lines = counter::FormatStatisticsLines(series);
        // The prefix sets the statistics apart from the reading lines that share the same output.
        for (std::string& line : lines) line.insert(0, "# ");
        return lines;
    }
    const counter::CReadingStatistics& statistics = series.Statistics();
    // Built as an object of its own and nested under "statistics" below, so that a reader can tell
    // this line from a reading by its one outer member.
    const cli::CJsonLine values = cli::CJsonLine()
                                      .Add("readings", statistics.Count())
                                      .Add("gate_s", counter::GateSeconds(series.Choices().gateIndex))
                                      .Add("mean_hz", statistics.Mean())
                                      .Add("std_deviation_hz", statistics.StandardDeviation())
                                      .Add("minimum_hz", statistics.Minimum())
                                      .Add("maximum_hz", statistics.Maximum())
                                      .Add("allan_deviation_hz", statistics.AllanDeviation())
                                      .Add("fractional_allan_deviation", statistics.FractionalAllanDeviation());
    return {cli::CJsonLine().Add("statistics", values).Text()};
}

// ---- sweep --------------------------------------------------------------------------------------------

std::string SweepHeader() { return "time,start_hz,end_hz,max_hz,max_volts,min_hz,min_volts"; }

std::vector<std::string> SweepLines(std::chrono::system_clock::time_point time, const afm::CSweepSettings& settings,
                                    const afm::CSweepData& data, const std::optional<afm::SweepAnalysis>& analysis,
                                    bool json) {
    // The extremes hold a point's index and its raw value: SweptHz turns the index into a
    // frequency, and SampleVolts the value into a level.
    const afm::Extremes extremes = data.FindExtremes();
    if (!json) {
        std::vector<std::string> lines{
            LocalTime(time) + ',' + std::to_string(settings.StartHz()) + ',' + std::to_string(settings.EndHz()) + ',' +
            std::to_string(settings.SweptHz(extremes.maxIndex)) + ',' + Volts(extremes.maxValue) + ',' +
            std::to_string(settings.SweptHz(extremes.minIndex)) + ',' + Volts(extremes.minValue)};
        if (analysis) {
            // A quantity without a value gets no row, so the number of "# " lines can differ from
            // sweep to sweep.
            for (const afm::AnalysisRow& row : afm::AnalysisRows(*analysis))
                if (!row.value.empty()) lines.push_back("# " + row.quantity + ',' + row.value + ',' + row.unit);
        }
        return lines;
    }
    // Only JSON carries the whole trace; the text row gives just the range and the two extremes.
    const afm::SweepTrace trace = afm::TraceOf(data, settings);
    cli::CJsonLine line;
    line.Add("time", LocalTime(time))
        .Add("start_hz", settings.StartHz())
        .Add("end_hz", settings.EndHz())
        .Add("max_hz", settings.SweptHz(extremes.maxIndex))
        .Add("max_volts", afm::CSweepData::SampleVolts(extremes.maxValue))
        .Add("min_hz", settings.SweptHz(extremes.minIndex))
        .Add("min_volts", afm::CSweepData::SampleVolts(extremes.minValue))
        .AddArray("frequency_hz", trace.hz)
        .AddArray("volts", trace.volts);
    if (analysis) AddAnalysis(line, *analysis);
    return {line.Text()};
}

// ---- chips --------------------------------------------------------------------------------------------

std::vector<std::size_t> DifferingAddresses(std::span<const std::uint8_t> expected,
                                            std::span<const std::uint8_t> found) {
    // Filled in ascending order. For expected 01 02 03 and found 01 FF the common length is 2:
    // address 1 differs by value, and address 2 is added because only one side has it.
    std::vector<std::size_t> addresses;
    const std::size_t common = std::min(expected.size(), found.size());
    for (std::size_t at = 0; at < common; ++at)
        if (expected[at] != found[at]) addresses.push_back(at);
    // Addresses beyond the shorter span count as differences whatever they hold. With equal
    // lengths this loop does not run.
    for (std::size_t at = common; at < std::max(expected.size(), found.size()); ++at) addresses.push_back(at);
    return addresses;
}

std::vector<std::string> ChipLines(const ChipOutcome& outcome, std::span<const std::uint8_t> expected,
                                   std::span<const std::uint8_t> found, bool json) {
    // The differences may include addresses that only one span has; the check keeps the read
    // within bounds, and the missing byte is shown as 0.
    const auto byteAt = [](std::span<const std::uint8_t> bytes, std::size_t at) {
        return at < bytes.size() ? bytes[at] : std::uint8_t{0};
    };
    std::vector<std::string> lines;
    if (json) {
        for (std::size_t at : outcome.differences) {
            lines.push_back(cli::CJsonLine()
                                .Add("address", at)
                                .Add("expected", byteAt(expected, at))
                                .Add("read", byteAt(found, at))
                                .Text());
        }
        // The summary follows the differences and is written even when there are none, so the last
        // line tells the outcome.
        cli::CJsonLine summary;
        summary.Add("job", outcome.job).Add("chip", outcome.chip).Add("bytes", outcome.bytes);
        // Left out, not written empty, when the job has no file.
        if (!outcome.file.empty()) summary.Add("file", outcome.file);
        summary.Add("ok", outcome.ok).Add("differences", outcome.differences.size()).Add("message", outcome.text);
        lines.push_back(summary.Text());
        return lines;
    }
    for (std::size_t at : outcome.differences)
        lines.push_back(programmer::VerifyErrorText(at, byteAt(expected, at), byteAt(found, at)));
    lines.push_back(outcome.text);
    return lines;
}

namespace {

// The words of a chip's end, and whether it is what the run asked for.
struct ChipEndWords {
    ChipEnd end;
    std::string_view word;  // in JSON
    std::string_view text;
    bool ok;
};
// Both output forms and the ok flag are taken from here, so they cannot disagree about an end.
// Written counts as ok although nothing was verified.
constexpr ChipEndWords kChipEnds[] = {
    {ChipEnd::Verified, "verified", "verified", true},
    {ChipEnd::Written, "written", "written (not verified)", true},
    {ChipEnd::VerifyFailed, "verify-failed", "verify failed; the number is skipped", false},
    {ChipEnd::Interrupted, "interrupted", "interrupted; the number is skipped", false},
    {ChipEnd::NoDevice, "no-device", "the link was lost; the number is skipped", false},
    {ChipEnd::NotWritten, "not-written", "not written; the number is skipped", false},
};

// Each end passed in must have a row in the table: the result of the search is dereferenced
// without a test for "not found", so a new ChipEnd needs its row first.
const ChipEndWords& WordsOf(ChipEnd end) {
    return *std::find_if(std::begin(kChipEnds), std::end(kChipEnds),
                         [end](const ChipEndWords& words) { return words.end == end; });
}

}  // namespace

// In text, chip 3 with serial 1007 reads "chip 3, serial 1007: verified". JSON uses the table's
// short word instead of the sentence, which scripts can compare.
std::string SerialLine(std::uint64_t chip, std::uint64_t serial, ChipEnd end, bool json) {
    const ChipEndWords& words = WordsOf(end);
    if (json)
        return cli::CJsonLine()
            .Add("chip_number", chip)
            .Add("serial", serial)
            .Add("ok", words.ok)
            .Add("end", std::string(words.word))
            .Text();
    return "chip " + std::to_string(chip) + ", serial " + std::to_string(serial) + ": " + std::string(words.text);
}

// Only for nouns whose plural just adds an s: 0 gives "0 chips", 1 gives "1 chip" and 2 gives "2
// chips".
std::string Counted(std::uint64_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

void ChipCounts::Add(ChipEnd end) {
    // VerifyFailed and NotWritten share one count. There is no default, so a compiler that warns
    // of unhandled enumerators points here when an end is added.
    switch (end) {
    case ChipEnd::Verified:
        ++verified;
        break;
    case ChipEnd::Written:
        ++written;
        break;
    case ChipEnd::VerifyFailed:
    case ChipEnd::NotWritten:
        ++failed;
        break;
    case ChipEnd::Interrupted:
        ++interrupted;
        break;
    case ChipEnd::NoDevice:
        ++lost;
        break;
    }
}

// Adds field by field: a new count must be added here too, or it is lost when totals are combined.
ChipCounts& ChipCounts::operator+=(const ChipCounts& other) {
    verified += other.verified;
    written += other.written;
    failed += other.failed;
    interrupted += other.interrupted;
    lost += other.lost;
    return *this;
}

// The verified and failed counts are given even when zero; the three below appear only when they
// are not.
std::string ChipSummary(const ChipCounts& counts) {
    std::string text = Counted(counts.Chips(), "chip") + " programmed, " + std::to_string(counts.verified) +
                       " verified, " + std::to_string(counts.failed) + " failed";
    if (counts.written) text += ", " + std::to_string(counts.written) + " written without verify";
    if (counts.interrupted) text += ", " + std::to_string(counts.interrupted) + " interrupted";
    if (counts.lost) text += ", " + std::to_string(counts.lost) + " lost with the link";
    return text;
}

std::vector<std::string> ChipListLines(std::span<const ChipListEntry> chips, bool json) {
    std::vector<std::string> lines;
    if (json) {
        for (const ChipListEntry& chip : chips)
            lines.push_back(cli::CJsonLine().Add("chip", chip.name).Add("type", chip.type).Add("bytes", chip.bytes).Text());
        return lines;
    }
    // Four is the length of the headings CHIP and TYPE, so a column is never narrower than its
    // heading.
    std::size_t nameWidth = 4;
    std::size_t typeWidth = 4;
    for (const ChipListEntry& chip : chips) {
        nameWidth = std::max(nameWidth, chip.name.size());
        typeWidth = std::max(typeWidth, chip.type.size());
    }
    const auto row = [&](const std::string& name, const std::string& type, const std::string& bytes) {
        // Pads to the column width plus two spaces: a name of 6 characters in a column of 10 gets
        // 6 spaces. The unsigned subtraction cannot wrap, because the widths cover the headings
        // and every entry.
        return name + std::string(nameWidth - name.size() + 2, ' ') + type + std::string(typeWidth - type.size() + 2, ' ') +
               bytes;
    };
    // An empty list gives no lines at all, not a lone heading.
    if (!chips.empty()) lines.push_back(row("CHIP", "TYPE", "BYTES"));
    for (const ChipListEntry& chip : chips) lines.push_back(row(chip.name, chip.type, std::to_string(chip.bytes)));
    return lines;
}

// In text the message stands alone; the file and the ok flag are told only in JSON.
std::string UpgradeLine(const std::string& file, bool ok, const std::string& text, bool json) {
    if (!json) return text;
    return cli::CJsonLine().Add("job", "upgrade").Add("file", file).Add("ok", ok).Add("message", text).Text();
}

}  // namespace metercli
