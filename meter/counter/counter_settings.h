#pragma once

// The counter page's choices, kept in section "Counter" of the settings file.

#include "settings/profile.h"

#include <cstdint>
#include <system_error>

namespace counter {

struct CCounterSettings {
    std::uint8_t gateIndex = 0;    // "Devider"
    std::uint8_t inputIndex = 0;   // "Input"
    std::uint8_t counterType = 0;  // "Type": kept and written back unchanged

    // Each key with default 0, narrowed to its low 8 bits; a gate outside 0 to 3 or an input other than 0
    // or 1 loads as 0.
    [[nodiscard]] static CCounterSettings Load(const settings::CProfile& profile);
    // "Devider", "Input" and "Type", in this order; the first failure is returned.
    [[nodiscard]] std::error_code Save(const settings::CProfile& profile) const;
};

}  // namespace counter
