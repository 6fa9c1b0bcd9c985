/*
 * Turns a raw count and the gate and input it was measured with into hertz, and into the texts
 * that name the gate, input and frequency. Gate times are read in milliseconds from
 * protocol::COUNTER_GATES, after KnownGate has accepted the index; an unknown gate gives nullopt
 * or an empty text. HzText goes through CountToHz, so the two agree on which counts stand for a
 * frequency.
 */
#include "counter/counter_reading.h"

// Project
#include "common/decimal_text.h"
#include "protocol/command_bytes.h"
#include "protocol/reply_payloads.h"

namespace counter {

namespace {

constexpr std::int64_t MILLISECONDS_PER_SECOND = 1000;

bool KnownGate(int gateIndex) { return gateIndex >= 0 && gateIndex < static_cast<int>(protocol::COUNTER_GATES.size()); }

// Indexes the table without a check, so callers test KnownGate first.
std::int64_t GateMilliseconds(int gateIndex) {
    return protocol::COUNTER_GATES[static_cast<std::size_t>(gateIndex)].time.count();
}

}  // namespace

std::optional<double> GateSeconds(int gateIndex) {
    if (!KnownGate(gateIndex)) return std::nullopt;
    return static_cast<double>(GateMilliseconds(gateIndex)) / MILLISECONDS_PER_SECOND;
}

std::string GateSecondsText(int gateIndex) {
    if (!KnownGate(gateIndex)) return {};
    const std::int64_t milliseconds = GateMilliseconds(gateIndex);
    std::string text = std::to_string(milliseconds / MILLISECONDS_PER_SECOND);
    if (const std::int64_t fraction = milliseconds % MILLISECONDS_PER_SECOND; fraction != 0) {
        // Adding 1000 keeps the leading zeros: a 10 ms gate gives 1010, substr leaves "010" and
        // trimming the trailing zeros "01", so the text ends up as "0.01".
        std::string digits = std::to_string(MILLISECONDS_PER_SECOND + fraction).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += '.' + digits;
    }
    return text;
}

unsigned InputDivisor(int inputIndex) { return inputIndex != 0 ? protocol::COUNTER_INPUT_DIVISOR : 1; }

bool IsOverRange(std::uint32_t count) { return count >= protocol::COUNT_MAX; }

std::optional<double> CountToHz(std::uint32_t count, const CounterChoices& choices) {
    if (!KnownGate(choices.gateIndex) || IsOverRange(count)) return std::nullopt;
    // The count times the divider behind the input, over the gate time. Whole numbers up to the one
    // division, so that the frequency of a count comes out as exact as a double holds it.
    const double counted = static_cast<double>(count) * InputDivisor(choices.inputIndex) * MILLISECONDS_PER_SECOND;
    return counted / static_cast<double>(GateMilliseconds(choices.gateIndex));
}

int ResolutionDecimals(const CounterChoices& choices) {
    // One count in 10 s is 0.1 Hz; behind the 10:1 input it is 10 / 10 s = 1 Hz, so a decimal
    // would carry nothing.
    return choices.gateIndex == 0 && InputDivisor(choices.inputIndex) == 1 ? 1 : 0;
}

std::string HzText(std::uint32_t count, const CounterChoices& choices) {
    const std::optional<double> hz = CountToHz(count, choices);
    if (!hz) return {};
    return text::FixedDecimals(*hz, ResolutionDecimals(choices));
}

std::string GateText(int gateIndex) {
    if (!KnownGate(gateIndex)) return {};
    const std::int64_t milliseconds = GateMilliseconds(gateIndex);
    if (milliseconds % MILLISECONDS_PER_SECOND == 0) return std::to_string(milliseconds / MILLISECONDS_PER_SECOND) + " s";
    return std::to_string(milliseconds) + " ms";
}

std::string InputText(int inputIndex) { return std::to_string(InputDivisor(inputIndex)) + ":1"; }

}  // namespace counter
