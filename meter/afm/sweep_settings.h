#pragma once

// The sweep as the AFM page keeps it: the bytes of the start and step tuning words that the user moves one
// at a time, the instrument's reference clock and multiplier, the plot's gain and the marker, with their
// keys in section "Afm" of the settings file, and the frequencies they stand for.

// Project
#include "protocol/protocol.h"
#include "protocol/reply_payloads.h"
#include "settings/profile.h"

// Standard
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace afm {

// The gain's range, as the page's track bar offers it.
inline constexpr double GAIN_MIN = 0.1;
inline constexpr double GAIN_MAX = 5.0;
// The gain as the readouts, the track bar and exported files show it; the settings file keeps more.
inline constexpr int GAIN_SHOWN_DECIMALS = 1;
// The marker stands on one of the sweep's points.
inline constexpr auto MARKER_MAX = static_cast<std::uint16_t>(protocol::SWEEP_POINTS - 1);

// The gain limited to GAIN_MIN..GAIN_MAX; a gain that is not a number becomes GAIN_MIN. Only a hand-edited
// settings file gives anything else, and the plot's height of 1024 / gain must stay a usable number.
[[nodiscard]] double LimitGain(double gain);

// The frequency of point `point` of a sweep that starts at `startHz` and spans `deltaHz`:
// startHz + point x deltaHz / 512, dividing by the number of points, not of steps. Only the page's own
// readouts (marker, maximum, minimum) and its plot place a point so; where the generator was at a point, which
// every measurement is told at, is SweptHz.
[[nodiscard]] std::uint32_t PointHz(std::uint32_t startHz, std::int64_t deltaHz, std::uint16_t point);

struct CSweepSettings {
    std::uint32_t referenceClockHz = 0;         // "Generator"
    std::uint8_t multiplierFlag = 0;            // "RFCLK": not 0 runs the system clock at 6 x the reference
    std::array<std::uint8_t, 4> startBytes{};   // "AfmFreq1".."AfmFreq4", [0] most significant
    std::array<std::uint8_t, 3> stepBytes{};    // "FreqDev1".."FreqDev3", [0] most significant
    double gain = 1.0;                          // "Gain"
    std::uint16_t marker = 0;                   // "Marker": point index 0 to 511

    // Every key of section "Afm". Byte keys and "RFCLK" keep their low 8 bits, "Marker" is limited to
    // MARKER_MAX, "Gain" is read by its leading decimal number (full stop, whatever the locale) and limited
    // to GAIN_MIN..GAIN_MAX.
    [[nodiscard]] static CSweepSettings Load(const settings::CProfile& profile);
    // "FreqDev1".."FreqDev3", "AfmFreq1".."AfmFreq4", "Gain" ("%f") and "Marker", in this order; never
    // "Generator" or "RFCLK", which describe the instrument. The first failure is returned.
    [[nodiscard]] std::error_code Save(const settings::CProfile& profile) const;

    // The system clock; nullopt when it is unknown ("Generator" missing, so 0) or does not fit 32 bits.
    [[nodiscard]] std::optional<std::uint32_t> SystemClockHz() const;
    [[nodiscard]] std::uint32_t StartWord() const;
    [[nodiscard]] std::uint32_t StepWord() const;
    [[nodiscard]] std::uint32_t EndWord() const;
    // Frequencies in whole hertz, rounded down; 0 while the system clock is unknown.
    [[nodiscard]] std::uint32_t StartHz() const;
    [[nodiscard]] std::uint32_t EndHz() const;
    [[nodiscard]] std::int64_t DeltaHz() const;
    // The frequency of point `point`: StartHz + i x DeltaHz / 512 (the number of points, not of steps).
    [[nodiscard]] std::uint32_t PointHz(std::uint16_t point) const;
    // Where the generator was at point `point` (afm::SweptHz): StartHz at point 0, EndHz at the last; 0 while
    // the system clock is unknown.
    [[nodiscard]] std::uint32_t SweptHz(std::uint16_t point) const;

    // The eight bytes of the sweep set-up command, in wire order.
    [[nodiscard]] std::array<std::uint8_t, protocol::SWEEP_PARAMETER_BYTES> SweepParameterBytes() const;

    // Sets both words from frequencies typed in hertz, by two truncating divisions each. Values that would
    // sweep somewhere else than asked (a start at or above the system clock, a step word of more than 24
    // bits) and an unknown system clock change nothing and give a message for the user, which names the
    // largest value accepted; nullopt when the words were set.
    [[nodiscard]] std::optional<std::string> SetFromHz(std::uint32_t startHz, std::uint32_t deviationHz);
    // Sets both words so that StartHz and EndHz are `startHz` and `endHz` where the generator's steps allow,
    // else as near as they come; a word that already gives its frequency is kept, so the frequencies read off
    // StartHz and EndHz set again change nothing. Refuses what SetFromHz refuses, with its messages, and an end
    // below the start; nullopt when the words were set.
    [[nodiscard]] std::optional<std::string> SetEdgesHz(std::uint32_t startHz, std::uint32_t endHz);
    // SetFromHz's refusal of `startHz` and `deviationHz`, nullopt when it takes them; the words are left as
    // they are. Either may lie beyond 32 bits, as typed: the message names the generator's own limit.
    [[nodiscard]] std::optional<std::string> RefusalFromHz(std::uint64_t startHz, std::uint64_t deviationHz) const;
    // Why the frequencies cannot be known (the system clock unknown or too high), naming `file` as the place
    // to set it; nullopt when the clock is known.
    [[nodiscard]] std::optional<std::string> ClockProblem(const std::string& file) const;
    // The largest deviation that SetFromHz accepts from `startHz`; nullopt when it accepts no sweep from
    // there (the start at or above the system clock, or the clock unknown).
    [[nodiscard]] std::optional<std::uint32_t> LargestDeviationFromHz(std::uint32_t startHz) const;
};

}  // namespace afm
