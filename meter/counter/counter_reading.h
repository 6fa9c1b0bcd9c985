#pragma once

// One reading of the counter as the log and the statistics keep it: when it arrived, its count, and the
// gate and input it was measured with, which can differ from the choices on display when the user changed
// them while the measurement ran.

// Standard
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace counter {

struct CounterChoices {
    std::uint8_t gateIndex = 0;   // 0 = 10 s, 1 = 1 s, 2 = 100 ms, 3 = 10 ms
    std::uint8_t inputIndex = 0;  // 0 = 1:1, anything else 10:1

    friend bool operator==(const CounterChoices&, const CounterChoices&) = default;
};

struct CounterReading {
    std::chrono::system_clock::time_point time;
    std::uint32_t count = 0;
    CounterChoices choices;
};

// The gate time in seconds; nullopt for a gate outside 0 to 3.
[[nodiscard]] std::optional<double> GateSeconds(int gateIndex);
// The same as a plain decimal number ("10", "0.01"); empty for a gate outside 0 to 3.
[[nodiscard]] std::string GateSecondsText(int gateIndex);

// What a count is multiplied by for the input it was measured through: 10 for the 10:1 input, 1 for the
// 1:1 input. A count carries the input that its set-up sent (0 or 1); as on the digit display, any other
// value is read as the 10:1 input.
[[nodiscard]] unsigned InputDivisor(int inputIndex);

// The counter's 24 bits stop at their top: a count there says only that the input ran at least that fast
// through the gate, not how fast, so it is over range and stands for no frequency. Every view asks this.
[[nodiscard]] bool IsOverRange(std::uint32_t count);
// What a view calls such a count.
inline constexpr const char* OVER_RANGE_TEXT = "Over range";

// The input frequency in hertz that a count stands for; nullopt where it stands for none: a gate outside
// 0 to 3, or a count over range.
[[nodiscard]] std::optional<double> CountToHz(std::uint32_t count, const CounterChoices& choices);

// The decimals of hertz that one count stands for: one for the 10 s gate on the 1:1 input, none otherwise.
[[nodiscard]] int ResolutionDecimals(const CounterChoices& choices);

// The same frequency as decimal text with a full stop and ResolutionDecimals decimals; empty where
// CountToHz gives none.
[[nodiscard]] std::string HzText(std::uint32_t count, const CounterChoices& choices);

// "10 s", "1 s", "100 ms", "10 ms"; empty for a gate outside 0 to 3.
[[nodiscard]] std::string GateText(int gateIndex);
// "1:1" or "10:1".
[[nodiscard]] std::string InputText(int inputIndex);

}  // namespace counter
