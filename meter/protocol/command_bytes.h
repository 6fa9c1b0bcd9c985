#pragma once

// The parameter bytes that follow a command code, built from the pages' settings. Multi-byte numbers go
// least significant byte first.

// Project
#include "protocol/protocol.h"

// Standard
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace protocol {

struct CounterGate {
    std::uint8_t code;
    std::chrono::milliseconds time;
};

// By gate index, as the counter page numbers its gates.
inline constexpr std::array<CounterGate, 4> COUNTER_GATES{{
    {0x08, std::chrono::milliseconds{10000}},
    {0x04, std::chrono::milliseconds{1000}},
    {0x02, std::chrono::milliseconds{100}},
    {0x01, std::chrono::milliseconds{10}},
}};
// Added to the gate code when the signal goes through the 10:1 input.
inline constexpr std::uint8_t COUNTER_DIVIDED_INPUT = 0x80;
inline constexpr std::uint8_t COUNTER_DIVIDED_INPUT_INDEX = 1;
inline constexpr unsigned COUNTER_INPUT_DIVISOR = 10;

// Whether an input choice sets the counter up with the 10:1 input: only COUNTER_DIVIDED_INPUT_INDEX does,
// any other value goes out as the 1:1 input.
[[nodiscard]] constexpr bool IsDividedInput(int inputIndex) { return inputIndex == COUNTER_DIVIDED_INPUT_INDEX; }

// The gate/input byte of CMD_COUNTER_SETUP. A gate index outside the table has no gate code, and guessing
// one would measure with a gate the page does not show, so there is no byte: the caller decides what to
// do instead. The input goes out as IsDividedInput says.
[[nodiscard]] std::optional<std::uint8_t> GateInputByte(std::uint8_t gateIndex, std::uint8_t inputIndex);

// The eight bytes of CMD_SWEEP_SETUP in wire order. The page holds both tuning words most significant
// byte first; the wire wants them the other way round, with the multiplier flag between them.
[[nodiscard]] std::array<std::uint8_t, SWEEP_PARAMETER_BYTES> SweepSetupBytes(
    const std::array<std::uint8_t, 4>& startBytes, std::uint8_t multiplierFlag,
    const std::array<std::uint8_t, 3>& stepBytes);

// CMD_CHIP_SETUP, the block unchanged and the block's length: everything that goes out for a chip
// set-up. nullopt for a block longer than the length byte can state.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ChipSetupCommand(std::span<const std::uint8_t> block);

// The chip size that a parameter block states in its bytes 1 and 2; 0 for a block too short to hold it.
[[nodiscard]] std::uint16_t ChipImageSize(std::span<const std::uint8_t> block);

// The bytes to send on the instrument's next '.' during a chip write: up to 8 from `writePosition`,
// none once the image has gone.
[[nodiscard]] std::span<const std::uint8_t> ChipWriteChunk(std::span<const std::uint8_t> image,
                                                           std::size_t writePosition);

}  // namespace protocol
