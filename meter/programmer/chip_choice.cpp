/*
 * Builds the alphabetical list for the chip box, fits the image to the name picked there, and
 * keeps the box's position in the profile. The number stored is a place in the sorted list, not a
 * catalogue index, so it can mean another chip once the names change.
 */
#include "programmer/chip_choice.h"

// Project
#include "common/ascii_case.h"

// Standard
#include <algorithm>

namespace programmer {

namespace {
constexpr const char* kSection = "Programmer";
constexpr const char* kChipSelect = "ChipSelect";
constexpr int kDefaultPosition = 1;
}  // namespace

std::vector<ChipEntry> SortedChipNames(const catalogue::CDataChips& chips) {
    std::vector<ChipEntry> entries;
    entries.reserve(chips.GetChips().size());
    for (int index = 0; index < chips.GetCount(); ++index) entries.push_back({chips.GetName(index), index});
    // Entries went in by catalogue index, and a stable sort keeps that order among names that
    // compare equal.
    std::stable_sort(entries.begin(), entries.end(), [](const ChipEntry& left, const ChipEntry& right) {
        return text::CompareIgnoringAsciiCase(left.name, right.name) < 0;
    });
    return entries;
}

int SelectChip(const catalogue::CDataChips& chips, std::string_view shownName, CChipImage& image) {
    const int index = chips.FindChip(shownName);
    image.Fit(std::string(shownName), chips.GetLength(index));
    return index;
}

int LoadChipPosition(const settings::CProfile& profile, int entryCount) {
    if (entryCount <= 0) return NO_CHIP_POSITION;
    const int position = profile.GetInt(kSection, kChipSelect, kDefaultPosition);
    // With 5 entries a stored 4 is kept, while 5 selects nothing.
    return position >= 0 && position < entryCount ? position : NO_CHIP_POSITION;
}

std::error_code SaveChipPosition(const settings::CProfile& profile, int position) {
    return profile.WriteInt(kSection, kChipSelect, position);
}

}  // namespace programmer
