#pragma once

// What the user is asked before the main window closes: closing ends a chip write or a firmware upgrade
// half way, and drops a chip image that holds work not written or saved anywhere.

// Project
#include "session/protocol_engine.h"

// Standard
#include <optional>
#include <string>

namespace control {

// The question, or empty when closing loses nothing. Asked again as the transfer goes on, it follows it.
[[nodiscard]] std::string CloseQuestion(const std::optional<CProtocolEngine::Transfer>& transfer, bool imageChanged);

}  // namespace control
