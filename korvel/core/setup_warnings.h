#pragma once

// Settings that the block can hold but that describe no chip that works as meant: a size the address bits
// cannot reach, a write buffer larger than the chip, a name that another chip already carries. The setup
// dialogs show them on OK and let the user keep the values or correct them; nothing here refuses a chip.

#include "catalogue/block_rules.h"

#include <string>
#include <vector>

namespace catalogue {
class CDataChips;
}

namespace korvel {

struct SetupWarning {
    enum class Field { Length, Name };
    Field field;  // the field the user would correct
    std::string text;

    bool operator==(const SetupWarning&) const = default;
};

// A Microwire chip's size against its address bits. A command addresses one word (8 or 16 bits, by type
// code); a chip may send one address bit more than its size needs (a 93C56 addresses like a 93C66), never
// fewer and never two more.
[[nodiscard]] std::vector<SetupWarning> MicrowireWarnings(const catalogue::MicrowireSettings& settings);

// An I2C chip's write buffer against its size: a page write cannot be larger than the chip.
[[nodiscard]] std::vector<SetupWarning> I2cWarnings(const catalogue::I2cSettings& settings);

// `name` is already the name of a chip other than the one at `chipIndex`. The programmer page finds a chip
// by its name, first in file order, so the later of two chips of one name cannot be chosen there.
[[nodiscard]] std::vector<SetupWarning> NameWarnings(const catalogue::CDataChips& chips, int chipIndex,
                                                     const std::string& name);

// The question shown on OK: every warning, then whether to save all the same.
[[nodiscard]] std::string WarningQuestion(const std::vector<SetupWarning>& warnings);

}  // namespace korvel
