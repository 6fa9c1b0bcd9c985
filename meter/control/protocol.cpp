/*
 * Finds the command for a code byte by searching the command table, passing over UpgradeSync; a
 * code without a match gives nothing.
 */
#include "protocol.h"

namespace protocol {

std::optional<Command> CommandFromCode(std::uint8_t code) {
    for (const CommandDescription& description : COMMANDS) {
        if (description.command != Command::UpgradeSync && description.code == code) return description.command;
    }
    return std::nullopt;
}

}  // namespace protocol
