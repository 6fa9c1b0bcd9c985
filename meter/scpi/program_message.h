#pragma once

// The parser of one program message: units separated by ';', each a header (`*IDN?`, `:SENS:FREQ:STAR`)
// and its parameters. Headers after the first follow the compound rule: one that starts with neither ':'
// nor '*' continues the path of the unit before it. A unit with a syntax fault carries its error, and the
// units after its ';' are still parsed: a fault costs only the unit it is in.

// Project
#include "scpi/scpi_error.h"

// Standard
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scpi {

struct Parameter {
    enum class Kind { Numeric, Character, String, Block } kind = Kind::Numeric;
    double number = 0;
    std::string suffix;  // Numeric: upper case ("KHZ", "M", "")
    std::string text;    // Character: upper case ("MAX"); String: its contents; Block: its bytes
};

struct ProgramUnit {
    bool common = false;                 // *IDN?; its mnemonic without the '*'
    std::vector<std::string> mnemonics;  // upper case, the full path after the compound rule
    bool query = false;
    std::vector<Parameter> parameters;
};

struct ParsedUnit {
    std::optional<Error> error;
    ProgramUnit unit;
};

// Units that are empty (`;;`, a ';' at the end) are left out.
[[nodiscard]] std::vector<ParsedUnit> ParseMessage(std::string_view message);

}  // namespace scpi
