#pragma once

// The window-free part of choosing a chip on the programmer page: the chip box's order, the chip and the
// image size that a shown name selects, and the remembered box position.

// Project
#include "catalogue/data_chips.h"
#include "programmer/chip_image.h"
#include "settings/profile.h"

// Standard
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace programmer {

// "ChipSelect" when the chip box shows no chip.
inline constexpr int NO_CHIP_POSITION = -1;

struct ChipEntry {
    std::string name;
    int index = 0;  // in the catalogue

    bool operator==(const ChipEntry&) const = default;
};

// The chip box's entries in the box's order: alphabetical without regard to case
// (text::CompareIgnoringAsciiCase, as in dialogs::CSortedListBox), chips of equal names in catalogue order.
[[nodiscard]] std::vector<ChipEntry> SortedChipNames(const catalogue::CDataChips& chips);

// The selection of the name that the chip box shows (empty for none): returns the first chip of the
// catalogue with exactly that name, or the chip count when none has it, and fits `image` to that chip's
// length (0 for none): bytes that the old and the new size share keep their values, added bytes are 0.
[[nodiscard]] int SelectChip(const catalogue::CDataChips& chips, std::string_view shownName, CChipImage& image);

// The box position to select when the page opens: "ChipSelect" of section "Programmer" (default 1), or
// NO_CHIP_POSITION when that names no entry of a box of `entryCount` entries.
[[nodiscard]] int LoadChipPosition(const settings::CProfile& profile, int entryCount);
// Remembers the box's selected position (NO_CHIP_POSITION for none).
[[nodiscard]] std::error_code SaveChipPosition(const settings::CProfile& profile, int position);

}  // namespace programmer
