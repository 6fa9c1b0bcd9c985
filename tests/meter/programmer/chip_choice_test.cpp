/*
 * Tests how a chip is looked up in a catalogue, how the image is resized to fit it, and how the
 * chosen box position is stored in a settings file. The catalogues are built in memory, so a
 * chip's index is its place in the list a test passes in. The image tests go through SelectChip,
 * which returns that index and fits the image to the chip's length.
 */
#include "programmer/chip_choice.h"

// Project
#include "common/atomic_file.h"
#include "support/temp_folder.h"

// Standard
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace programmer {
namespace {

// AddEmpty has to come before SetChip, which fills the entry just added at GetCount() - 1.
catalogue::CDataChips Catalogue(const std::vector<std::pair<std::string, std::uint16_t>>& chips) {
    catalogue::CDataChips catalogue;
    for (const auto& [name, length] : chips) {
        catalogue.AddEmpty();
        catalogue::ChipParams params;
        params.setLength(length);
        catalogue.SetChip(catalogue.GetCount() - 1, name, params);
    }
    return catalogue;
}

TEST(SortedChipNames, AlphabeticalWithoutRegardToCaseEqualNamesInCatalogueOrder) {
    const catalogue::CDataChips chips =
        Catalogue({{"b", 1}, {"a", 2}, {"A", 3}, {"C", 4}, {"B", 5}, {"24C01", 6}, {"a", 7}});
    // Each number is the catalogue index, not the sorted place: "a", "A" and "a" tie without case,
    // so they stay in the order 1, 2, 6.
    const std::vector<ChipEntry> expected = {{"24C01", 5}, {"a", 1}, {"A", 2}, {"a", 6},
                                             {"b", 0},     {"B", 4}, {"C", 3}};
    EXPECT_EQ(SortedChipNames(chips), expected);
}

// Enough equal names that a sort which does not keep the order of equals shows it.
TEST(SortedChipNames, ManyEqualNamesKeepCatalogueOrder) {
    std::vector<std::pair<std::string, std::uint16_t>> names;
    std::vector<ChipEntry> expected;
    for (int index = 0; index < 64; ++index) {
        names.push_back({index % 2 ? "24c02" : "24C02", 256});
        // The two spellings tie, so the expected order is plain insertion order; a case-sensitive
        // sort would group them apart.
        expected.push_back({names.back().first, index});
    }
    EXPECT_EQ(SortedChipNames(Catalogue(names)), expected);
}

TEST(SelectChip, FirstChipOfTheExactNameOrNone) {
    const catalogue::CDataChips chips = Catalogue({{"93C46", 128}, {"24C02", 256}, {"24C02", 512}});
    const struct Case {
        const char* shown;
        int index;
        std::size_t size;
    } cases[] = {
        {"24C02", 1, 256},  // the second of the name would give 512
        {"93C46", 0, 128},
        {"24c02", 3, 0},    // case matters
        {"", 3, 0},         // nothing selected
    };
    for (const Case& c : cases) {
        CChipImage image;
        // No case expects 64 bytes, so an image left as it was fails every case.
        image.Fit("before", 64);
        EXPECT_EQ(SelectChip(chips, c.shown, image), c.index) << c.shown;
        EXPECT_EQ(image.Bytes().size(), c.size) << c.shown;
    }
}

TEST(SelectChip, SmallerChipKeepsTheSharedBytesAndGrowingBackAddsZeros) {
    const catalogue::CDataChips chips = Catalogue({{"24C02", 256}, {"24C01", 128}});
    CChipImage image;
    ASSERT_EQ(SelectChip(chips, "24C02", image), 0);
    std::vector<std::uint8_t> written(256);
    // The high bit keeps every byte non-zero, so a zero seen later can only come from growing the
    // image.
    for (std::size_t i = 0; i < written.size(); ++i) written[i] = static_cast<std::uint8_t>(i | 0x80);
    image.Assign(written);
    // Written to the chip: bytes that hold no changes of the user's, which a larger chip does not bring back.
    image.MarkUnchanged();
    const auto bytes = [&image] { return std::vector<std::uint8_t>(image.Bytes().begin(), image.Bytes().end()); };

    ASSERT_EQ(SelectChip(chips, "24C01", image), 1);
    EXPECT_EQ(bytes(), std::vector<std::uint8_t>(written.begin(), written.begin() + 128));
    EXPECT_EQ(image.ChipName(), "24C01");

    ASSERT_EQ(SelectChip(chips, "24C02", image), 0);
    std::vector<std::uint8_t> expected(written.begin(), written.begin() + 128);
    expected.resize(256, 0);
    EXPECT_EQ(bytes(), expected);
}

TEST(ChipPosition, RemembersTheBoxPositionWithSecondEntryAsDefault) {
    testsupport::TempFolder folder;
    const settings::CProfile profile(folder / "meter.ini");
    EXPECT_EQ(LoadChipPosition(profile, 3), 1);  // fresh settings
    // The default position 1 needs at least two entries; with fewer it is out of range and nothing
    // is selected.
    EXPECT_EQ(LoadChipPosition(profile, 1), NO_CHIP_POSITION);
    EXPECT_EQ(LoadChipPosition(profile, 0), NO_CHIP_POSITION);

    const struct Case {
        int saved;
        int entries;
        int selected;
    } cases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, NO_CHIP_POSITION}, {NO_CHIP_POSITION, 3, NO_CHIP_POSITION}};
    for (const Case& c : cases) {
        ASSERT_FALSE(SaveChipPosition(profile, c.saved));
        EXPECT_EQ(LoadChipPosition(profile, c.entries), c.selected) << c.saved << " of " << c.entries;
    }
    // The text comes from the last case saved, so reordering the cases changes it.
    EXPECT_EQ(fileio::ReadWholeFile(profile.File()), "[Programmer]\nChipSelect=-1\n");
}

}  // namespace
}  // namespace programmer
