#pragma once

// The binary read-outs of the setup dialogs: what the chip's block will hold in its device address and
// port bytes, shown while the user edits the pins.

#include "catalogue/block_rules.h"

#include <string>

namespace korvel {

struct SetupDisplays {
    std::string deviceAddress;  // I2C only
    std::string portWrite;
    std::string portRead;

    bool operator==(const SetupDisplays&) const = default;
};

[[nodiscard]] SetupDisplays I2cDisplays(const catalogue::I2cSettings& settings);
[[nodiscard]] SetupDisplays MicrowireDisplays(const catalogue::MicrowireSettings& settings);

}  // namespace korvel
