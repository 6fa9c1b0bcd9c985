#include "counter/counter_reading.h"

// Project
#include "common/decimal_text.h"

// Standard
#include <array>

namespace counter {

namespace {

// Hertz per count is 1 / seconds: kept as a whole factor and a whole divisor, so that the frequency of a
// 24-bit count comes out exact.
struct GateScale {
    double seconds;
    double factor;
    double divisor;
    const char* text;
};
constexpr std::array<GateScale, 4> GATES{{
    {10.0, 1, 10, "10 s"},
    {1.0, 1, 1, "1 s"},
    {0.1, 10, 1, "100 ms"},
    {0.01, 100, 1, "10 ms"},
}};
constexpr double INPUT_DIVIDER = 10.0;

bool KnownGate(int gateIndex) { return gateIndex >= 0 && gateIndex < static_cast<int>(GATES.size()); }

}  // namespace

std::optional<double> GateSeconds(int gateIndex) {
    if (!KnownGate(gateIndex)) return std::nullopt;
    return GATES[static_cast<std::size_t>(gateIndex)].seconds;
}

std::optional<double> CountToHz(std::uint32_t count, const CounterChoices& choices) {
    if (!KnownGate(choices.gateIndex)) return std::nullopt;
    // The count over the gate time, times the divider behind the 10:1 input.
    const GateScale& gate = GATES[choices.gateIndex];
    const double divider = choices.inputIndex != 0 ? INPUT_DIVIDER : 1.0;
    return count * divider * gate.factor / gate.divisor;
}

int ResolutionDecimals(const CounterChoices& choices) { return choices.gateIndex == 0 && choices.inputIndex == 0 ? 1 : 0; }

std::string HzText(std::uint32_t count, const CounterChoices& choices) {
    const std::optional<double> hz = CountToHz(count, choices);
    if (!hz) return {};
    return text::FixedDecimals(*hz, ResolutionDecimals(choices));
}

std::string GateText(int gateIndex) { return KnownGate(gateIndex) ? GATES[static_cast<std::size_t>(gateIndex)].text : ""; }

std::string InputText(int inputIndex) { return inputIndex != 0 ? "10:1" : "1:1"; }

}  // namespace counter
