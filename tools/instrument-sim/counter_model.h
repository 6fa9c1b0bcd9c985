#pragma once

// What the instrument's counter counts.

// Project
#include "protocol/instrument_side.h"
#include "protocol/command_bytes.h"

// Standard
#include <cstdint>

namespace sim {

// Whole periods of `inputHz` behind the input divider during the gate, held at the 24-bit counter's top.
[[nodiscard]] std::uint32_t CountFor(double inputHz, const protocol::CounterSetting& setting);

}  // namespace sim
