/*
 * Turns a parsed numeric parameter into hertz or seconds, and wraps bytes as a block for a reply.
 * Both unit readings share one lookup and differ only in the suffix table they pass; error is
 * written only on failure.
 */
#include "scpi/parameter_values.h"

// Standard
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace scpi {

namespace {

using Multiplier = std::pair<std::string_view, double>;

constexpr std::array<Multiplier, 9> FREQUENCY_SUFFIXES{{
    {"", 1.0},
    {"HZ", 1.0},
    {"KHZ", 1e3},
    {"K", 1e3},
    {"MHZ", 1e6},
    {"M", 1e6},
    {"MA", 1e6},
    {"GHZ", 1e9},
    {"G", 1e9},
}};

constexpr std::array<Multiplier, 4> TIME_SUFFIXES{{
    {"", 1.0},
    {"S", 1.0},
    {"MS", 1e-3},
    {"US", 1e-6},
}};

// The parser gives the suffix in upper case.
std::optional<double> Scaled(const Parameter& parameter, std::span<const Multiplier> suffixes, Error& error) {
    // Hexadecimal, octal and binary numbers are Numeric too and carry no suffix, so #HFF reads as
    // 255 in the base unit.
    if (parameter.kind != Parameter::Kind::Numeric) {
        error = Error{DATA_TYPE_ERROR, "number expected"};
        return std::nullopt;
    }
    // The match is exact, so a plain number passes through the empty entry; 10.7 with MHZ gives
    // 10.7 * 1e6 = 10700000.
    const auto found = std::find_if(suffixes.begin(), suffixes.end(),
                                     [&](const Multiplier& entry) { return entry.first == parameter.suffix; });
    if (found == suffixes.end()) {
        error = Error{INVALID_SUFFIX, parameter.suffix};
        return std::nullopt;
    }
    return parameter.number * found->second;
}

}  // namespace

std::optional<double> FrequencyHz(const Parameter& parameter, Error& error) {
    return Scaled(parameter, FREQUENCY_SUFFIXES, error);
}

std::optional<double> Seconds(const Parameter& parameter, Error& error) {
    return Scaled(parameter, TIME_SUFFIXES, error);
}

std::string FormatBlock(std::span<const std::uint8_t> bytes) {
    const std::string length = std::to_string(bytes.size());
    // The digit count must itself be one digit, which holds up to 999,999,999 bytes.
    std::string block = "#" + std::to_string(length.size()) + length;
    block.append(bytes.begin(), bytes.end());
    return block;
}

}  // namespace scpi
