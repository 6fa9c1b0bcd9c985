#pragma once

// The chip catalogue as meter-cli uses it: found as meter finds it (or the file named), a chip chosen by
// name, and the list of chips.

// Project
#include "catalogue/chip_params.h"
#include "cli/result_lines.h"

// Standard
#include <filesystem>
#include <string>
#include <vector>

namespace metercli {

struct ChosenChip {
    std::string error;  // empty when the chip was found
    int status = 0;     // the exit status that goes with the error
    std::string name;
    catalogue::ChipParams params{};
    unsigned size = 0;
};

// `name` as the catalogue writes it; a name that differs only in case is taken when no other chip matches.
// An empty `catalogueFile` finds the catalogue as meter does.
[[nodiscard]] ChosenChip ChooseChip(const std::string& name, const std::filesystem::path& catalogueFile);

struct ChipList {
    std::string error;  // the catalogue could not be read
    std::string note;   // there is no catalogue: the list is empty
    std::vector<ChipListEntry> chips;
};
// The chips whose names match the shell pattern `pattern` without regard to case (all when it is empty),
// in the order the programmer page lists them.
[[nodiscard]] ChipList ListChips(const std::string& pattern, const std::filesystem::path& catalogueFile);

}  // namespace metercli
