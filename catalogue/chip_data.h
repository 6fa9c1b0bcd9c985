#pragma once

// One chip of the catalogue: the name the user picks it by and the block sent to the instrument.

#include "catalogue/chip_params.h"

#include <string>

namespace catalogue {

struct ChipData {
    std::string name;  // bytes as stored in the file; need not be unique
    ChipParams params;

    bool operator==(const ChipData&) const = default;
};

}  // namespace catalogue
