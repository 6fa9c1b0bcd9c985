/*
 * Produces a sweep as matching lists of frequencies and volts, either from the samples in memory
 * or from the text of a saved file. ParseSweepCsv takes the text apart line by line and holds each
 * row against the row before, the first line's start and end, and its own raw sample. The first
 * mismatch ends the reading with a message that names the line. A trace comes back only when all
 * CSweepData::POINTS rows pass, so a caller never gets part of a sweep.
 */
#include "afm/sweep_trace.h"

// Project
#include "afm/sweep_words.h"
#include "common/decimal_text.h"
#include "protocol/reply_payloads.h"

// Standard
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace afm {

namespace {

constexpr std::string_view HEADER = "point,frequency_hz,raw,volts";

// The whole field as a number of type T, or nothing: no blanks, signs or trailing text.
template <typename T>
std::optional<T> FieldNumber(std::string_view field) {
    T value{};
    // from_chars would take a minus sign for a double, so signs are turned away first.
    if (field.empty() || field.front() == '-' || field.front() == '+') return std::nullopt;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The type sets the range: as a 16-bit number 65535 passes and 65536 is an error. "12 " stops
    // at its blank and fails the end test.
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

// The next line without its line end; `text` keeps what follows.
std::string_view NextLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The line feed goes with its line, so a text that ends in one leaves no empty row behind.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The number after `key` ("start_hz=") among the "#" line's words, when the line names one.
std::optional<std::uint32_t> HeaderNumber(std::string_view line, std::string_view key) {
    for (std::size_t from = 0; from < line.size();) {
        const std::size_t space = line.find(' ', from);
        const std::string_view word = line.substr(from, space - from);
        // The key must open the word. A value that is no whole 32-bit number gives nothing, just
        // like a missing key.
        if (word.substr(0, key.size()) == key) return FieldNumber<std::uint32_t>(word.substr(key.size()));
        if (space == std::string_view::npos) break;
        from = space + 1;
    }
    return std::nullopt;
}

// The volts column repeats the raw sample to this many decimals, as the page writes it.
constexpr double VOLTS_WRITTEN_TO = 0.5e-6;

}  // namespace

SweepTrace TraceOf(const CSweepData& data, const CSweepSettings& settings) {
    SweepTrace trace;
    trace.hz.reserve(CSweepData::POINTS);
    trace.volts.reserve(CSweepData::POINTS);
    // The words and the clock worked out once rather than at each point, which made the frequencies cost
    // ten times the analysis.
    const std::optional<std::uint32_t> clockHz = settings.SystemClockHz();
    const std::uint32_t startWord = settings.StartWord();
    const std::uint32_t stepWord = settings.StepWord();
    for (std::uint16_t point = 0; point < CSweepData::POINTS; ++point) {
        // Without a clock the volts are still kept, each with 0 Hz.
        trace.hz.push_back(clockHz ? SweptHz(startWord, stepWord, point, *clockHz) : 0);
        trace.volts.push_back(CSweepData::SampleVolts(data.RawSample(point)));
    }
    return trace;
}

std::optional<SweepTrace> ParseSweepCsv(std::string_view text, std::string& error) {
    const auto refuse = [&error](std::size_t line, const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        return std::nullopt;
    };
    const std::string_view first = NextLine(text);
    // An empty text is refused here too, as its first line is empty.
    if (first.substr(0, 1) != "#") return refuse(1, "not a saved sweep (it starts without \"#\")");
    // A file from before the line named its sweep is taken on its rows alone.
    const std::optional<std::uint32_t> startHz = HeaderNumber(first, "start_hz=");
    const std::optional<std::uint32_t> endHz = HeaderNumber(first, "end_hz=");
    const double fullScaleVolts = CSweepData::SampleVolts(protocol::SAMPLE_MAX);
    if (NextLine(text) != HEADER) return refuse(2, "the column names are not \"" + std::string(HEADER) + "\"");

    SweepTrace trace;
    std::size_t lineNumber = 2;
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        ++lineNumber;
        // The rows accepted so far give the index this one must carry, so a missing, repeated or
        // swapped row is caught where it occurs.
        const std::size_t point = trace.hz.size();
        if (point == CSweepData::POINTS) {
            return refuse(lineNumber, "more than " + std::to_string(CSweepData::POINTS) + " points");
        }
        std::vector<std::string_view> fields;
        for (std::size_t from = 0;;) {
            const std::size_t comma = line.find(',', from);
            // Empty fields are kept, so a trailing comma makes five fields and fails the count
            // below.
            fields.push_back(line.substr(from, comma - from));
            if (comma == std::string_view::npos) break;
            from = comma + 1;
        }
        if (fields.size() != 4) return refuse(lineNumber, "expected point,frequency_hz,raw,volts");
        const auto index = FieldNumber<std::uint32_t>(fields[0]);
        if (!index || *index != point) return refuse(lineNumber, "expected point " + std::to_string(point));
        const auto hz = FieldNumber<std::uint32_t>(fields[1]);
        if (!hz) return refuse(lineNumber, "the frequency is not a whole number of hertz");
        const auto raw = FieldNumber<std::uint16_t>(fields[2]);
        if (!raw) return refuse(lineNumber, "the raw sample is not a number from 0 to 65535");
        const auto volts = FieldNumber<double>(fields[3]);
        // from_chars also reads "nan", which would slip through the comparisons below, as each of
        // them is false for it.
        if (!volts || !std::isfinite(*volts)) return refuse(lineNumber, "the level is not a number of volts");
        // What was swept rises from the start to the end and reads no more than the detector can.
        if (point > 0 && *hz < trace.hz.back()) {
            // Equal neighbours do not come here: steps smaller than a hertz repeat a rounded-down
            // frequency.
            const auto before = static_cast<std::uint32_t>(trace.hz.back());
            return refuse(lineNumber, "the frequency falls from " + std::to_string(before) + " to " +
                                          std::to_string(*hz) + " Hz: a sweep's frequencies rise");
        }
        // A file saved without a known clock names 0 for both ends and has 0 in its rows, so it
        // passes.
        if (startHz && endHz && (*hz < *startHz || *hz > *endHz || (point == 0 && *hz != *startHz))) {
            return refuse(lineNumber, "the frequency " + std::to_string(*hz) + " Hz is not in the sweep from " +
                                          std::to_string(*startHz) + " to " + std::to_string(*endHz) +
                                          " Hz that line 1 names");
        }
        // Raw 1023 gives exactly 5 V and passes; raw 1024 gives about 5.004888 V and stops here,
        // even though the two columns agree.
        if (*volts > fullScaleVolts) {
            return refuse(lineNumber, "the level " + std::string(fields[3]) + " V is beyond the detector's " +
                                          text::FixedDecimals(fullScaleVolts, 0) + " V");
        }
        const double rawVolts = CSweepData::SampleVolts(*raw);
        // The small extra allows for floating-point error. Raw 1 is about 0.0048875855 V: written
        // as 0.004888 it is 0.41e-6 off and passes, while 0.004889 is 1.41e-6 off and is refused.
        if (std::abs(*volts - rawVolts) > VOLTS_WRITTEN_TO + 1e-12) {
            return refuse(lineNumber, "the level " + std::string(fields[3]) + " V is not the raw sample " +
                                          std::to_string(*raw) + "'s " +
                                          text::FixedDecimals(rawVolts, VOLT_SHOWN_DECIMALS) + " V");
        }
        trace.hz.push_back(*hz);
        trace.volts.push_back(*volts);
    }
    if (trace.hz.size() != CSweepData::POINTS) {
        return refuse(lineNumber + 1, "the file ends after " + std::to_string(trace.hz.size()) + " points of " +
                                          std::to_string(CSweepData::POINTS));
    }
    // Removes a message left by an earlier call.
    error.clear();
    return trace;
}

}  // namespace afm
