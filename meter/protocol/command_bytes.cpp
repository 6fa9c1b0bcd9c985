/*
 * Turns settings and chip data into the bytes that go on the wire, as plain functions without
 * shared state; input that cannot be encoded gives nullopt, 0 or an empty span.
 */
#include "protocol/command_bytes.h"

// Standard
#include <algorithm>

namespace protocol {

std::optional<std::uint8_t> GateInputByte(std::uint8_t gateIndex, std::uint8_t inputIndex) {
    if (gateIndex >= COUNTER_GATES.size()) return std::nullopt;
    const std::uint8_t input = IsDividedInput(inputIndex) ? COUNTER_DIVIDED_INPUT : 0;
    // The input flag is bit 7, clear of the gate codes: gate index 1 with the 10:1 input gives
    // 0x04 | 0x80 = 0x84.
    return static_cast<std::uint8_t>(COUNTER_GATES[gateIndex].code | input);
}

std::array<std::uint8_t, SWEEP_PARAMETER_BYTES> SweepSetupBytes(const std::array<std::uint8_t, 4>& startBytes,
                                                                std::uint8_t multiplierFlag,
                                                                const std::array<std::uint8_t, 3>& stepBytes) {
    return {startBytes[3], startBytes[2], startBytes[1], startBytes[0],
            multiplierFlag, stepBytes[2], stepBytes[1], stepBytes[0]};
}

std::optional<std::vector<std::uint8_t>> ChipSetupCommand(std::span<const std::uint8_t> block) {
    if (block.size() > CHIP_BLOCK_MAX_BYTES) return std::nullopt;
    std::vector<std::uint8_t> command;
    command.reserve(block.size() + 2);
    command.push_back(CMD_CHIP_SETUP);
    command.insert(command.end(), block.begin(), block.end());
    // The size check above keeps this cast lossless. An empty block gives the code followed by 0.
    command.push_back(static_cast<std::uint8_t>(block.size()));
    return command;
}

std::uint16_t ChipImageSize(std::span<const std::uint8_t> block) {
    if (block.size() < 3) return 0;
    return static_cast<std::uint16_t>(block[1] | (block[2] << 8));
}

std::span<const std::uint8_t> ChipWriteChunk(std::span<const std::uint8_t> image, std::size_t writePosition) {
    // Keeps the subtraction below from wrapping. The result is a view into the image: 20 bytes at
    // position 16 give the last 4.
    if (writePosition >= image.size()) return {};
    return image.subspan(writePosition, std::min(CHIP_WRITE_CHUNK_BYTES, image.size() - writePosition));
}

}  // namespace protocol
