#include "afm/sweep_settings.h"

// Project
#include "common/decimal_text.h"
#include "afm/sweep_words.h"
#include "protocol/command_bytes.h"

// Standard
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace afm {

namespace {

constexpr const char* SECTION = "Afm";
constexpr std::array<const char*, 4> START_KEYS{"AfmFreq1", "AfmFreq2", "AfmFreq3", "AfmFreq4"};
constexpr std::array<const char*, 3> STEP_KEYS{"FreqDev1", "FreqDev2", "FreqDev3"};
constexpr const char* GAIN_DEFAULT = "1.0";
// What the settings file keeps of the gain: enough that a saved gain reads back as it was set.
constexpr int GAIN_SAVED_DECIMALS = 6;

constexpr std::uint32_t SWEEP_STEPS = SWEEP_POINTS - 1;
constexpr std::uint32_t REFERENCE_MAX_MULTIPLIED = std::numeric_limits<std::uint32_t>::max() / CLOCK_MULTIPLIER;

// The largest deviation whose step word still fits 24 bits. The two truncating divisions of SetFromHz act
// as one division by 511 x clk, so the step word stays below 2^24 exactly while
// deviation x 2^32 < 2^24 x 511 x clk, that is while 256 x deviation < 511 x clk.
std::uint32_t MaxDeviationHz(std::uint32_t clockHz) {
    const std::uint64_t largest = (static_cast<std::uint64_t>(SWEEP_STEPS) * clockHz - 1) / 256;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(largest, std::numeric_limits<std::uint32_t>::max()));
}

// The largest deviation whose step word is at most `stepWord`: the inverse of SetFromHz's two truncating
// divisions, which keep the step word at most s exactly while deviation x 2^32 < 511 x (s + 1) x clk.
// The product needs up to 65 bits: it is split at bit 32 of its first factor, which is below 2^33.
std::uint32_t LargestDeviationHz(std::uint64_t stepWord, std::uint32_t clockHz) {
    const std::uint64_t steps = SWEEP_STEPS * (stepWord + 1);
    const std::uint64_t low = (steps & 0xFFFFFFFF) * clockHz;
    const std::uint64_t whole = (steps >> 32) * clockHz + (low >> 32);  // the product over 2^32
    const std::uint64_t largest = (low & 0xFFFFFFFF) != 0 ? whole : whole - 1;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(largest, std::numeric_limits<std::uint32_t>::max()));
}

void SetWords(CSweepSettings& settings, std::uint64_t startWord, std::uint64_t stepWord) {
    settings.startBytes = {static_cast<std::uint8_t>(startWord >> 24), static_cast<std::uint8_t>(startWord >> 16),
                           static_cast<std::uint8_t>(startWord >> 8), static_cast<std::uint8_t>(startWord)};
    settings.stepBytes = {static_cast<std::uint8_t>(stepWord >> 16), static_cast<std::uint8_t>(stepWord >> 8),
                          static_cast<std::uint8_t>(stepWord)};
}

// The largest step word whose 511 steps from `startWord` stay within 32 bits.
std::uint64_t StepsRoom(std::uint64_t startWord) {
    return (std::uint64_t{std::numeric_limits<std::uint32_t>::max()} - startWord) / SWEEP_STEPS;
}

// The first word whose frequency, rounded down, is `hz`: a word steps less than a hertz, as the clock is below
// 2^32 Hz, so the next hertz's first word always lies above it.
std::uint64_t FirstWordOfHz(std::uint64_t hz, std::uint32_t clockHz) { return ((hz << 32) + clockHz - 1) / clockHz; }

}  // namespace

double LimitGain(double gain) {
    if (!(gain >= GAIN_MIN)) return GAIN_MIN;  // also a gain that is not a number
    return std::min(gain, GAIN_MAX);
}

std::uint32_t PointHz(std::uint32_t startHz, std::int64_t deltaHz, std::uint16_t point) {
    // Divided unsigned: only an end word that wrapped past 2^32 gives a negative delta, and the points of
    // such a sweep have no sensible frequency whichever way the division goes.
    const auto product = static_cast<std::uint64_t>(static_cast<std::int64_t>(point) * deltaHz);
    return static_cast<std::uint32_t>(startHz + product / SWEEP_POINTS);
}

CSweepSettings CSweepSettings::Load(const settings::CProfile& profile) {
    const settings::CProfileValues values = profile.Read();
    const auto readByte = [&values](const char* key) {
        return static_cast<std::uint8_t>(values.GetInt(SECTION, key, 0));
    };
    CSweepSettings result;
    result.referenceClockHz = static_cast<std::uint32_t>(values.GetInt(SECTION, "Generator", 0));
    result.multiplierFlag = readByte("RFCLK");
    for (std::size_t i = 0; i < START_KEYS.size(); ++i) result.startBytes[i] = readByte(START_KEYS[i]);
    for (std::size_t i = 0; i < STEP_KEYS.size(); ++i) result.stepBytes[i] = readByte(STEP_KEYS[i]);
    result.gain = LimitGain(text::LeadingDecimal(values.GetString(SECTION, "Gain", GAIN_DEFAULT)));
    // The marker indexes the sample block; the page never stores one outside it, but a hand-edited file can.
    result.marker = static_cast<std::uint16_t>(std::clamp(values.GetInt(SECTION, "Marker", 0), 0, int{MARKER_MAX}));
    return result;
}

std::error_code CSweepSettings::Save(const settings::CProfile& profile) const {
    std::vector<settings::ProfileValue> values;
    for (std::size_t i = 0; i < STEP_KEYS.size(); ++i) values.push_back({SECTION, STEP_KEYS[i], std::to_string(stepBytes[i])});
    for (std::size_t i = 0; i < START_KEYS.size(); ++i) {
        values.push_back({SECTION, START_KEYS[i], std::to_string(startBytes[i])});
    }
    values.push_back({SECTION, "Gain", text::FixedDecimals(gain, GAIN_SAVED_DECIMALS)});
    values.push_back({SECTION, "Marker", std::to_string(marker)});
    return profile.WriteValues(values);
}

std::optional<std::uint32_t> CSweepSettings::SystemClockHz() const {
    // A clock beyond 32 bits counts as unknown, like a missing "Generator": the generator's arithmetic
    // cannot hold it, and frequencies worked out from its wrapped value would look right and be wrong.
    const std::optional<std::uint32_t> clockHz = afm::SystemClockHz(referenceClockHz, multiplierFlag);
    if (!clockHz || *clockHz == 0) return std::nullopt;
    return clockHz;
}

std::uint32_t CSweepSettings::StartWord() const { return afm::StartWord(startBytes); }

std::uint32_t CSweepSettings::StepWord() const { return afm::StepWord(stepBytes); }

std::uint32_t CSweepSettings::EndWord() const { return afm::EndWord(StartWord(), StepWord()); }

std::uint32_t CSweepSettings::StartHz() const {
    const std::optional<std::uint32_t> clockHz = SystemClockHz();
    return clockHz ? WordToHz(StartWord(), *clockHz) : 0;
}

std::uint32_t CSweepSettings::EndHz() const {
    const std::optional<std::uint32_t> clockHz = SystemClockHz();
    return clockHz ? WordToHz(EndWord(), *clockHz) : 0;
}

std::int64_t CSweepSettings::DeltaHz() const {
    return static_cast<std::int64_t>(EndHz()) - static_cast<std::int64_t>(StartHz());
}

std::uint32_t CSweepSettings::PointHz(std::uint16_t point) const { return afm::PointHz(StartHz(), DeltaHz(), point); }

std::uint32_t CSweepSettings::SweptHz(std::uint16_t point) const {
    const std::optional<std::uint32_t> clockHz = SystemClockHz();
    return clockHz ? afm::SweptHz(StartWord(), StepWord(), point, *clockHz) : 0;
}

std::array<std::uint8_t, protocol::SWEEP_PARAMETER_BYTES> CSweepSettings::SweepParameterBytes() const {
    return protocol::SweepSetupBytes(startBytes, multiplierFlag, stepBytes);
}

std::optional<std::string> CSweepSettings::ClockProblem(const std::string& file) const {
    if (SystemClockHz()) return std::nullopt;
    if (referenceClockHz == 0) return "The generator's clock is not known: set \"Generator\" in section [Afm] of " + file + ".";
    return "The generator's clock is too high: with \"RFCLK\" on, \"Generator\" can be at most " +
           std::to_string(REFERENCE_MAX_MULTIPLIED) + " Hz.";
}

std::optional<std::string> CSweepSettings::RefusalFromHz(std::uint64_t startHz, std::uint64_t deviationHz) const {
    const std::optional<std::uint32_t> clockHz = SystemClockHz();
    if (!clockHz) return ClockProblem("the settings file");
    // Cutting either word to its bytes would sweep somewhere else than the user asked for. The start word
    // keeps its 32 bits exactly while the start is below the clock, and the step word its 24 while the
    // deviation is at most MaxDeviationHz.
    if (startHz >= *clockHz) {
        std::string refusal = "The start frequency must be below " + std::to_string(*clockHz) + " Hz.";
        if (deviationHz > MaxDeviationHz(*clockHz))
            refusal += "\nThe deviation can be at most " + std::to_string(MaxDeviationHz(*clockHz)) + " Hz.";
        return refusal;
    }
    // Nor may the end word pass 2^32: it would wrap round to an end below the start, a sweep through nothing
    // the user asked for. This also keeps the step word within its 24 bits, as 511 steps of 2^24 would
    // pass 2^32 from any start.
    const std::uint64_t startWord = (startHz << 32) / *clockHz;
    const std::uint64_t roomForSteps = StepsRoom(startWord);
    if (deviationHz > LargestDeviationHz(roomForSteps, *clockHz)) {
        return "The end frequency must be below " + std::to_string(*clockHz) +
               " Hz: from this start the deviation can be at most " +
               std::to_string(LargestDeviationHz(roomForSteps, *clockHz)) + " Hz.";
    }
    return std::nullopt;
}

std::optional<std::string> CSweepSettings::SetFromHz(std::uint32_t startHz, std::uint32_t deviationHz) {
    if (std::optional<std::string> refusal = RefusalFromHz(startHz, deviationHz)) return refusal;
    const std::uint32_t clockHz = *SystemClockHz();
    const std::uint64_t startWord = (static_cast<std::uint64_t>(startHz) << 32) / clockHz;
    const std::uint64_t stepWord = ((static_cast<std::uint64_t>(deviationHz) << 32) / clockHz) / SWEEP_STEPS;
    SetWords(*this, startWord, stepWord);
    return std::nullopt;
}

std::optional<std::string> CSweepSettings::SetEdgesHz(std::uint32_t startHz, std::uint32_t endHz) {
    if (endHz < startHz) return "The end frequency must not be below the start frequency.";
    // SetFromHz's refusals hold here too: its start word lies at or below the one set here, so a sweep it
    // refuses is out of reach from here as well.
    CSweepSettings checked = *this;
    if (std::optional<std::string> refusal = checked.SetFromHz(startHz, endHz - startHz)) return refusal;
    const std::uint32_t clockHz = *SystemClockHz();

    const std::uint64_t startWord = StartHz() == startHz ? StartWord() : FirstWordOfHz(startHz, clockHz);
    const std::uint64_t roomForSteps = StepsRoom(startWord);
    const auto endHzOf = [&](std::uint64_t steps) {
        return WordToHz(static_cast<std::uint32_t>(startWord + SWEEP_STEPS * steps), clockHz);
    };
    std::uint64_t stepWord = StepWord();
    if (stepWord > roomForSteps || endHzOf(stepWord) != endHz) {
        // The fewest steps that reach the end's first word; where they overshoot its hertz, the nearer of
        // them and one step fewer.
        const std::uint64_t endWord = FirstWordOfHz(endHz, clockHz);
        stepWord = endWord > startWord ? (endWord - startWord + SWEEP_STEPS - 1) / SWEEP_STEPS : 0;
        stepWord = std::min(stepWord, roomForSteps);
        if (stepWord > 0 && endHzOf(stepWord) != endHz &&
            std::int64_t{endHz} - endHzOf(stepWord - 1) <= std::int64_t{endHzOf(stepWord)} - endHz) {
            --stepWord;
        }
    }
    SetWords(*this, startWord, stepWord);
    return std::nullopt;
}

std::optional<std::uint32_t> CSweepSettings::LargestDeviationFromHz(std::uint32_t startHz) const {
    const std::optional<std::uint32_t> clockHz = SystemClockHz();
    if (!clockHz) return std::nullopt;
    const std::uint64_t startWord = (static_cast<std::uint64_t>(startHz) << 32) / *clockHz;
    if (startWord > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    const std::uint64_t roomForSteps = StepsRoom(startWord);
    return LargestDeviationHz(roomForSteps, *clockHz);
}

}  // namespace afm
