#include "afm/sweep_trace.h"

// Project
#include "afm/sweep_words.h"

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
    if (field.empty() || field.front() == '-' || field.front() == '+') return std::nullopt;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

// The next line without its line end; `text` keeps what follows.
std::string_view NextLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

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
    if (NextLine(text).substr(0, 1) != "#") return refuse(1, "not a saved sweep (it starts without \"#\")");
    if (NextLine(text) != HEADER) return refuse(2, "the column names are not \"" + std::string(HEADER) + "\"");

    SweepTrace trace;
    std::size_t lineNumber = 2;
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        ++lineNumber;
        const std::size_t point = trace.hz.size();
        if (point == CSweepData::POINTS) {
            return refuse(lineNumber, "more than " + std::to_string(CSweepData::POINTS) + " points");
        }
        std::vector<std::string_view> fields;
        for (std::size_t from = 0;;) {
            const std::size_t comma = line.find(',', from);
            fields.push_back(line.substr(from, comma - from));
            if (comma == std::string_view::npos) break;
            from = comma + 1;
        }
        if (fields.size() != 4) return refuse(lineNumber, "expected point,frequency_hz,raw,volts");
        const auto index = FieldNumber<std::uint32_t>(fields[0]);
        if (!index || *index != point) return refuse(lineNumber, "expected point " + std::to_string(point));
        const auto hz = FieldNumber<std::uint32_t>(fields[1]);
        if (!hz) return refuse(lineNumber, "the frequency is not a whole number of hertz");
        if (!FieldNumber<std::uint16_t>(fields[2])) return refuse(lineNumber, "the raw sample is not a number from 0 to 65535");
        const auto volts = FieldNumber<double>(fields[3]);
        if (!volts || !std::isfinite(*volts)) return refuse(lineNumber, "the level is not a number of volts");
        trace.hz.push_back(*hz);
        trace.volts.push_back(*volts);
    }
    if (trace.hz.size() != CSweepData::POINTS) {
        return refuse(lineNumber + 1, "the file ends after " + std::to_string(trace.hz.size()) + " points of " +
                                          std::to_string(CSweepData::POINTS));
    }
    error.clear();
    return trace;
}

}  // namespace afm
