#include "programmer/difference_list.h"

// Standard
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace programmer {
namespace {

// An image of 0x200 bytes of 0xFF and a chip that holds 0x00 at 0x010, 0x1A0 and 0x1FF.
class DifferenceListTest : public ::testing::Test {
protected:
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(0x200, 0xFF);
    std::vector<std::uint8_t> chip = image;
    CDifferenceList list;

    void SetUp() override {
        for (const std::size_t at : {0x010, 0x1A0, 0x1FF}) chip[at] = 0x00;
        list.Take("24C04", image, chip);
    }
};

TEST_F(DifferenceListTest, KeepsEveryDifferingAddressWithTheChipsByte) {
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.At(1).address, 0x1A0u);
    EXPECT_EQ(list.At(1).chip, 0x00);
    EXPECT_EQ(list.ChipName(), "24C04");
    // A verify that found the chip equal leaves nothing to step through.
    list.Take("24C04", image, image);
    EXPECT_TRUE(list.Empty());
    EXPECT_FALSE(list.Next(0));
    EXPECT_FALSE(list.Previous(0));
}

// From the caret: the next after it, the last before it, and round from the other end past the ends.
TEST_F(DifferenceListTest, StepsFromAnAddressAndComesRound) {
    const struct Case {
        std::size_t caret;
        bool forward;
        std::size_t index;
        bool wrapped;
    } cases[] = {
        {0x000, true, 0, false},  {0x010, true, 1, false},  {0x1A0, true, 2, false}, {0x1FF, true, 0, true},
        {0x1FF, false, 1, false}, {0x1A1, false, 1, false}, {0x010, false, 2, true}, {0x000, false, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.caret << (c.forward ? " next" : " previous"));
        const std::optional<SDifferenceStep> step = c.forward ? list.Next(c.caret) : list.Previous(c.caret);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->index, c.index);
        EXPECT_EQ(step->wrapped, c.wrapped);
    }
}

// Both bytes, which is which, and the image's as it is now: an edit that matched the chip says so.
TEST_F(DifferenceListTest, DescribesBothBytesWithTheImagesAsItIsNow) {
    EXPECT_EQ(list.Describe(1, image), "Difference 2 of 3 at 01A0: image FF, chip 00");
    image[0x1A0] = 0x00;
    EXPECT_EQ(list.Describe(1, image), "Difference 2 of 3 at 01A0: image 00, chip 00 (the image now matches)");
    EXPECT_EQ(list.Summary(), "3 bytes differ from the chip: F8 goes to the next, Shift+F8 to the one before.");
}

}  // namespace
}  // namespace programmer
