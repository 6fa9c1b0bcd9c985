#pragma once

// The instrument's side of the wire: what it makes of the PC's bytes, and how it encodes its replies.
// meter never decodes its own commands; the simulated instrument and the tests use these to answer and
// to check what the PC sent.

// Project
#include "protocol/command_bytes.h"
#include "protocol/protocol.h"
#include "protocol/reply_payloads.h"

// Standard
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace protocol {

// The command that a byte opens when the instrument is waiting for one. The sync bytes are not among
// them: they mean something only right after the loader has accepted CMD_UPGRADE.
[[nodiscard]] std::optional<Command> CommandFromCode(std::uint8_t code);

struct CounterSetting {
    std::chrono::milliseconds gateTime;
    unsigned inputDivisor;
};

// What the instrument makes of a gate/input byte; nullopt for a byte that the PC never builds.
[[nodiscard]] std::optional<CounterSetting> DecodeGateInputByte(std::uint8_t byte);

struct SweepParameters {
    std::uint32_t startWord = 0;
    std::uint8_t multiplierFlag = 0;
    // 24 bits.
    std::uint32_t stepWord = 0;
};

[[nodiscard]] SweepParameters DecodeSweepSetupBytes(std::span<const std::uint8_t, SWEEP_PARAMETER_BYTES> bytes);

// The low 24 bits of `count`.
[[nodiscard]] std::array<std::uint8_t, COUNT_REPLY_BYTES> CountToBytes(std::uint32_t count);

[[nodiscard]] std::array<std::uint8_t, 2> SampleToBytes(std::uint16_t sample);

}  // namespace protocol
