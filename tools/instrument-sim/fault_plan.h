#pragma once

// Faults injected into the instrument's replies, per command: what a meter must survive on a bad link.

// Project
#include "protocol/protocol.h"

// Standard
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

enum class FaultKind {
    Silent,           // no reply at all
    WrongAcknowledge, // the first byte replaced (by `amount`, or by its complement)
    Garbage,          // `amount` bytes (3 when not given) sent after the reply
    Late,             // the reply held back `amount` ms (2500 when not given)
    CutShort,         // only the first `amount` bytes (all but one when not given)
    Vanish,           // `amount` bytes (half the reply when not given), then the device drops off the line
};

struct FaultRule {
    protocol::Command command = protocol::Command::Hello;
    FaultKind kind = FaultKind::Silent;
    std::optional<std::uint32_t> amount;
    // Replies to the command that go out untouched before the fault starts.
    std::uint32_t skip = 0;
    // Replies the fault spoils; 0: every one from then on.
    std::uint32_t times = 0;
};

// What goes out for one reply once the faults have had their way.
struct ShapedReply {
    std::vector<std::uint8_t> bytes;
    std::chrono::milliseconds delay{0};
    bool vanishAfter = false;
};

inline constexpr std::uint8_t GARBAGE_BYTE = 0xEE;

class CFaultPlan {
public:
    explicit CFaultPlan(std::vector<FaultRule> rules);

    // Counts a reply to `command` and applies every rule that is due for it. Chunk replies of a chip
    // write count as replies to CMD_CHIP_WRITE, and line requests of the loader as replies to UPGRADE_SYNC.
    [[nodiscard]] ShapedReply Shape(protocol::Command command, std::vector<std::uint8_t> reply);

private:
    std::vector<FaultRule> m_rules;
    std::array<std::uint32_t, protocol::COMMANDS.size()> m_replies{};
};

}  // namespace sim
