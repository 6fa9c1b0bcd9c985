/*
 * Checks the in-memory chip catalogue: queries by index and name, edits, type names, and the round
 * trip through a string or a stream. The tests start from the same three chips, built afresh by
 * ThreeChips from fixed parameter blocks, so an edit in one test cannot reach another. Two chips
 * share a name but not a block, which lets a test tell by the block which of them it got. Bad
 * indexes must give neutral values or a refusal, and a failed load must leave no chips behind.
 */
#include "catalogue/data_chips.h"
#include "support/hex_bytes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using catalogue::CDataChips;
using catalogue::ChipParams;

// Turns hex text into a parameter block. Text shorter than the block makes at() throw; bytes
// beyond the block are ignored.
ChipParams Block(std::string_view hex) {
    const std::string bytes = catalogue_test::Hex(hex);
    ChipParams params;
    for (std::size_t index = 0; index < params.bytes.size(); ++index) {
        params.bytes[index] = static_cast<std::uint8_t>(bytes.at(index));
    }
    return params;
}

// Bytes 1 and 2 hold the length, low byte first, and the last byte is the type code. BLOCK_A has
// 80 00, a length of 128, and type 0; BLOCK_B has 00 01, which is 256, and type 2; BLOCK_C has 34
// 12, which is 0x1234, and type 7.
const ChipParams BLOCK_A = Block("80 80 00 01 20 10 10 08 A0 00 10 00");
const ChipParams BLOCK_B = Block("A0 00 01 08 02 08 04 01 00 08 08 02");
const ChipParams BLOCK_C = Block("01 34 12 00 00 00 00 00 00 00 00 07");

// Three chips, two of them named alike, and two type names.
CDataChips ThreeChips() {
    // The empty chips must be added before they are filled, because SetChip replaces an existing
    // chip and refuses an index past the end.
    CDataChips chips;
    chips.AddTypeName("I2C");
    chips.AddTypeName("Microwire 8 bit");
    for (int index = 0; index < 3; ++index) chips.AddEmpty();
    chips.SetChip(0, "24C01", BLOCK_A);
    chips.SetChip(1, "twin", BLOCK_B);
    chips.SetChip(2, "twin", BLOCK_C);
    return chips;
}

TEST(CDataChips, QueriesOfAChip) {
    const CDataChips chips = ThreeChips();
    ASSERT_EQ(chips.GetCount(), 3);
    EXPECT_EQ(chips.GetName(1), "twin");
    EXPECT_EQ(chips.GetLength(1), 256u);
    EXPECT_EQ(chips.GetLength(2), 0x1234u);
    EXPECT_EQ(chips.GetTypeCode(1), 2);
    EXPECT_EQ(chips.GetTypeCode(2), 7);

    // Positions 1 and 2 both give the whole length, so a caller must not join them again. The
    // other positions give their single byte, and those outside 0 to 11 give 0.
    EXPECT_EQ(chips.GetParamByte(1, 0), 0xA0u);
    EXPECT_EQ(chips.GetParamByte(2, 1), 0x1234u);  // the two length bytes read together
    EXPECT_EQ(chips.GetParamByte(2, 2), 0x1234u);
    EXPECT_EQ(chips.GetParamByte(1, 3), 8u);
    EXPECT_EQ(chips.GetParamByte(1, 11), 2u);
    EXPECT_EQ(chips.GetParamByte(1, 12), 0u);
    EXPECT_EQ(chips.GetParamByte(1, -1), 0u);
}

// Index 3 equals the count, which is also what FindChip returns for an unknown name, so an
// unchecked lookup result ends up here.
TEST(CDataChips, AnIndexThatNamesNoChipGivesNeutralValues) {
    const CDataChips chips = ThreeChips();
    for (const int index : {3, 4, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(chips.GetName(index), "Error chip");
        EXPECT_EQ(chips.GetLength(index), 0u);
        EXPECT_EQ(chips.GetTypeCode(index), 0);
        EXPECT_EQ(chips.GetParamByte(index, 0), 0u);

        // A null result leaves the caller's string as it was, so the pointer has to be tested
        // before the name is used.
        std::string name = "unchanged";
        EXPECT_EQ(chips.GetParams(index, name), nullptr);
        EXPECT_EQ(name, "unchanged");
    }
    EXPECT_EQ(CDataChips().GetName(0), "Error chip");
}

TEST(CDataChips, GetParamsGivesTheStoredBlockAndTheName) {
    const CDataChips chips = ThreeChips();
    std::string name;
    const ChipParams* params = chips.GetParams(2, name);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(name, "twin");
    EXPECT_EQ(*params, BLOCK_C);
    EXPECT_EQ(params, &chips.GetChips()[2].params);  // the stored bytes themselves, not a copy
}

// A miss is reported as the count, not as -1. With three chips, a result of 3 means not found.
TEST(CDataChips, LookupByNameTakesTheFirstInFileOrder) {
    const CDataChips chips = ThreeChips();
    EXPECT_EQ(chips.FindChip("twin"), 1);
    EXPECT_EQ(chips.FindChip("24C01"), 0);
    EXPECT_EQ(chips.FindChip("24c01"), chips.GetCount());  // case matters
    EXPECT_EQ(chips.FindChip(""), chips.GetCount());

    // Both alike-named chips survive storing and loading.
    std::string file;
    ASSERT_TRUE(chips.Store(file).ok);
    CDataChips loaded;
    ASSERT_TRUE(loaded.Load(file).ok);
    EXPECT_EQ(loaded, chips);
}

TEST(CDataChips, EditingChips) {
    CDataChips chips = ThreeChips();
    chips.AddEmpty();
    ASSERT_EQ(chips.GetCount(), 4);
    EXPECT_EQ(chips.GetName(3), "");
    EXPECT_EQ(chips.GetChips()[3].params, ChipParams{});

    EXPECT_TRUE(chips.SetChip(3, "new", BLOCK_B));
    EXPECT_EQ(chips.GetChips()[3], (catalogue::ChipData{"new", BLOCK_B}));

    // The copy shows that a refused edit changes nothing at all, neither the chips nor the type
    // names.
    const CDataChips before = chips;
    EXPECT_FALSE(chips.SetChip(4, "beyond", BLOCK_A));
    EXPECT_FALSE(chips.SetChip(-1, "before", BLOCK_A));
    EXPECT_FALSE(chips.RemoveChip(4));
    EXPECT_FALSE(chips.RemoveChip(-1));
    EXPECT_EQ(chips, before);

    // Removing a chip moves the later ones down by one. The first twin goes, so index 1 is now the
    // second, which its name alone could not show: BLOCK_C does.
    EXPECT_TRUE(chips.RemoveChip(1));
    ASSERT_EQ(chips.GetCount(), 3);
    EXPECT_EQ(chips.GetName(0), "24C01");
    EXPECT_EQ(chips.GetName(1), "twin");
    EXPECT_EQ(chips.GetChips()[1].params, BLOCK_C);
    EXPECT_EQ(chips.GetName(2), "new");
}

TEST(CDataChips, TypeNames) {
    CDataChips chips = ThreeChips();
    EXPECT_EQ(chips.GetTypeCount(), 2);
    EXPECT_EQ(chips.GetTypeName(1), "Microwire 8 bit");
    EXPECT_EQ(chips.GetTypeName(2), "");
    // An empty name keeps its place, so later type codes do not shift. GetTypeName gives an empty
    // string past the end too; the count tells the two cases apart.
    EXPECT_TRUE(chips.SetTypeName(1, ""));
    EXPECT_EQ(chips.GetTypeName(1), "");
    EXPECT_FALSE(chips.SetTypeName(2, "more"));
    EXPECT_EQ(chips.GetTypeCount(), 2);
}

TEST(CDataChips, StreamsCarryTheCatalogue) {
    const CDataChips chips = ThreeChips();
    std::ostringstream out;
    ASSERT_TRUE(chips.Store(out).ok);

    std::istringstream in(out.str());
    CDataChips loaded;
    ASSERT_TRUE(loaded.Load(in).ok);
    EXPECT_EQ(loaded, chips);

    std::ostringstream broken;
    // A stream that has already failed takes no output, and Store must report that.
    broken.setstate(std::ios::badbit);
    EXPECT_FALSE(chips.Store(broken).ok);

    std::istringstream unreadable(out.str());
    unreadable.setstate(std::ios::badbit);
    // loaded still holds three chips from the good load above, so a count of 0 proves that the
    // failed load emptied it.
    const catalogue::CatalogueResult result = loaded.Load(unreadable);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(loaded.GetCount(), 0);
}

}  // namespace
