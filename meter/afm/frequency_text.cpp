#include "afm/frequency_text.h"

// Project
#include "common/ascii_case.h"
#include "common/decimal_text.h"

// Standard
#include <cmath>
#include <limits>

namespace afm {

namespace {

constexpr double TWO_TO_32 = 4294967296.0;
constexpr int STEP_DECIMALS = 3;

// "455,998": the digits in groups of three, as people read a frequency in hertz.
std::string GroupedHz(double hz) {
    const std::string digits = std::to_string(std::llround(hz));
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // with 6 left and one with 3 left, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

EdgeChange Apply(CSweepSettings& settings, std::uint32_t startHz, std::uint32_t stopHz) {
    if (std::optional<std::string> refusal = settings.SetEdgesHz(startHz, stopHz)) return {false, std::move(*refusal)};
    // The frequencies the fields and the page show, so that the message, the fields and the page agree.
    const std::uint32_t start = settings.StartHz();
    const std::uint32_t stop = settings.EndHz();
    if (start == startHz && stop == stopHz) return {true, {}};
    // SetEdgesHz has refused an unknown clock.
    const std::uint32_t clockHz = settings.SystemClockHz().value_or(1);
    return {true, "The start became " + GroupedHz(start) + " Hz and the stop " + GroupedHz(stop) +
                      " Hz: the generator steps in " + text::FixedDecimals(clockHz / TWO_TO_32, STEP_DECIMALS) +
                      " Hz"};
}

}  // namespace

std::optional<std::uint64_t> ReadFrequencyHz(std::string_view text) {
    constexpr std::uint64_t LARGEST = std::numeric_limits<std::uint64_t>::max();
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    // The number: whole digits and decimals, kept as one whole number and the count of decimals. Whole
    // digits past 64 bits make a frequency beyond anything; decimals past them, a text that is none.
    std::uint64_t digits = 0;
    int decimals = 0;
    bool anyDigit = false;
    bool point = false;
    bool beyond = false;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        anyDigit = true;
        if (beyond) continue;
        if (digits > (LARGEST - 9) / 10) {
            if (point) return std::nullopt;
            beyond = true;
            continue;
        }
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        if (point) ++decimals;
    }
    if (!anyDigit) return std::nullopt;
    std::string_view unit = text.substr(at);
    while (!unit.empty() && isSpace(unit.front())) unit.remove_prefix(1);
    // The unit as a power of ten, less the decimals: the value is digits x 10^exponent.
    int exponent = -decimals;
    if (!unit.empty() && (unit.front() == 'k' || unit.front() == 'K')) {
        exponent += 3;
        unit.remove_prefix(1);
    } else if (!unit.empty() && unit.front() == 'M') {
        exponent += 6;
        unit.remove_prefix(1);
    }
    if (!unit.empty() && !text::EqualIgnoringAsciiCase(unit, "hz")) return std::nullopt;
    if (decimals > 18) return std::nullopt;
    if (beyond) return LARGEST;
    std::uint64_t hz = digits;
    for (; exponent > 0; --exponent) {
        if (hz > LARGEST / 10) return LARGEST;
        hz *= 10;
    }
    std::uint64_t scale = 1;
    for (; exponent < 0; ++exponent) scale *= 10;
    return hz / scale + (hz % scale * 2 >= scale ? 1 : 0);  // to the nearest, a half up
}

std::optional<std::uint32_t> ParseFrequencyHz(std::string_view text) {
    const std::optional<std::uint64_t> hz = ReadFrequencyHz(text);
    if (!hz || *hz > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*hz);
}

bool IsFrequencyCharacter(char c) {
    // Digits, the decimal point, blanks, the units' prefixes and "Hz" in either case.
    return (c >= '0' && c <= '9') || std::string_view(". \tkKMhHzZ").find(c) != std::string_view::npos;
}

EdgeChange SetStartStop(CSweepSettings& settings, std::uint32_t startHz, std::uint32_t stopHz) {
    if (stopHz < startHz) return {false, "The stop frequency must not be below the start frequency."};
    return Apply(settings, startHz, stopHz);
}

EdgeChange SetCentreSpan(CSweepSettings& settings, std::uint32_t centreHz, std::uint32_t spanHz) {
    const std::uint32_t half = spanHz / 2;
    if (half > centreHz) {
        return {false, "The span can be at most twice the centre: the start would fall below 0 Hz."};
    }
    // An odd span puts its extra hertz above the centre: centre 1000 and span 5 give 998 to 1003.
    const std::uint64_t stop = std::uint64_t{centreHz - half} + spanHz;
    if (stop > std::numeric_limits<std::uint32_t>::max()) {
        return {false, "The stop frequency would pass " + GroupedHz(std::numeric_limits<std::uint32_t>::max()) + " Hz."};
    }
    return Apply(settings, centreHz - half, static_cast<std::uint32_t>(stop));
}

}  // namespace afm
