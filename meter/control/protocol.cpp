#include "protocol.h"

namespace protocol {

std::optional<Command> CommandFromCode(std::uint8_t code) {
    for (const CommandSpec& spec : COMMANDS) {
        if (spec.command != Command::UpgradeSync && spec.code == code) return spec.command;
    }
    return std::nullopt;
}

}  // namespace protocol
