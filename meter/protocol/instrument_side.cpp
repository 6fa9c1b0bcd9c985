/*
 * Reverses the PC's encoding of commands and encodes replies, using the same tables and constants
 * as the sending side, so a change to a gate code reaches both.
 */
#include "protocol/instrument_side.h"

// Standard
#include <algorithm>

namespace protocol {

std::optional<Command> CommandFromCode(std::uint8_t code) {
    for (const CommandDescription& description : COMMANDS) {
        // UpgradeSync is in the table with code 0x55, so it has to be passed over explicitly.
        if (description.command != Command::UpgradeSync && description.code == code) return description.command;
    }
    return std::nullopt;
}

std::optional<CounterSetting> DecodeGateInputByte(std::uint8_t byte) {
    // With the input bit cleared, 0x84 becomes 0x04, the 1000 ms gate, with divisor 10. A value
    // such as 0x03 equals no single gate code and is rejected.
    const std::uint8_t gateCode = byte & static_cast<std::uint8_t>(~COUNTER_DIVIDED_INPUT);
    const auto gate = std::find_if(COUNTER_GATES.begin(), COUNTER_GATES.end(),
                                   [gateCode](const CounterGate& candidate) { return candidate.code == gateCode; });
    if (gate == COUNTER_GATES.end()) return std::nullopt;
    return CounterSetting{gate->time, (byte & COUNTER_DIVIDED_INPUT) != 0 ? COUNTER_INPUT_DIVISOR : 1};
}

SweepParameters DecodeSweepSetupBytes(std::span<const std::uint8_t, SWEEP_PARAMETER_BYTES> bytes) {
    SweepParameters parameters;
    // Runs from the last byte down because the least significant comes first: 78 56 34 12 on the
    // wire gives 0x12345678.
    for (int index = 3; index >= 0; --index) parameters.startWord = (parameters.startWord << 8) | bytes[index];
    parameters.multiplierFlag = bytes[4];
    for (int index = 7; index >= 5; --index) parameters.stepWord = (parameters.stepWord << 8) | bytes[index];
    return parameters;
}

std::array<std::uint8_t, COUNT_REPLY_BYTES> CountToBytes(std::uint32_t count) {
    return {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
            static_cast<std::uint8_t>(count >> 16)};
}

std::array<std::uint8_t, 2> SampleToBytes(std::uint16_t sample) {
    return {static_cast<std::uint8_t>(sample), static_cast<std::uint8_t>(sample >> 8)};
}

}  // namespace protocol
