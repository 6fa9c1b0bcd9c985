#pragma once

// The server's commands as patterns in the notation of instrument manuals: `SYSTem:ERRor[:NEXT]?`. Each
// mnemonic matches case-blind in its short form (its capitals) or its long form, and no abbreviation
// between: FREQ and FREQUENCY, not FREQU. A part in [] may be left out; a trailing '?' is the query form,
// a leading '*' a common command.

// Project
#include "scpi/program_message.h"

// Standard
#include <optional>
#include <span>
#include <string_view>

namespace scpi {

struct CommandPattern {
    std::string_view pattern;
    int id;
};

// The id of the first pattern the unit's header matches; nothing when none does (-113 Undefined header).
[[nodiscard]] std::optional<int> MatchHeader(const ProgramUnit& unit, std::span<const CommandPattern> patterns);

}  // namespace scpi
