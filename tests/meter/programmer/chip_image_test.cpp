// The image the PROG page shows: whether it holds changes the user would lose, and the image set aside
// while a chip is read.

// Project
#include "programmer/chip_image.h"

// Test framework
#include <gtest/gtest.h>

// Standard
#include <vector>

namespace programmer {
namespace {

std::vector<std::uint8_t> Bytes(const CChipImage& image) { return {image.Bytes().begin(), image.Bytes().end()}; }

TEST(ChipImage, ChangedMeansUnlikeWhatWasLastReadWrittenLoadedOrSaved) {
    CChipImage image;
    image.Fit("24C02", 256);
    EXPECT_FALSE(image.Changed());  // a fresh image of zeros is nobody's work yet

    std::vector<std::uint8_t> edited(256, 0);
    edited[7] = 0xDE;
    image.Assign(edited);
    EXPECT_TRUE(image.Changed());
    // Another chip keeps the shared bytes; the edit is still unsaved, and so it is at a size that cuts it off
    // (which keeps it past the chip's end) and grows back.
    image.Fit("24C04", 512);
    EXPECT_TRUE(image.Changed());
    image.Fit("24C01", 4);
    EXPECT_TRUE(image.Changed());
    image.Fit("24C02", 256);
    EXPECT_TRUE(image.Changed());
    EXPECT_EQ(Bytes(image), edited);
    // Let go with a read or a load, it is gone.
    image.Fit("24C01", 4);
    image.ForgetBeyondChip();
    EXPECT_FALSE(image.Changed());
    image.Fit("24C02", 256);
    EXPECT_FALSE(image.Changed());

    image.Assign(edited);
    image.MarkUnchanged();
    EXPECT_FALSE(image.Changed());
    edited[7] = 0xDF;
    image.Assign(edited);
    EXPECT_TRUE(image.Changed());
    edited[7] = 0xDE;  // typed back as it was
    image.Assign(edited);
    EXPECT_FALSE(image.Changed());

    image.Assign(std::vector<std::uint8_t>(255, 0x11));  // not the image's size: not an edit of it
    EXPECT_EQ(Bytes(image), edited);
}

TEST(ChipImage, AReadSetsTheImageAsideAndPutsItBackAtTheSizeNowChosen) {
    CChipImage image;
    image.Fit("24C02", 4);
    image.Assign(std::vector<std::uint8_t>{1, 2, 3, 4});
    image.BeginRead(EChipRead::Verify);
    EXPECT_EQ(image.ReadPurpose(), EChipRead::Verify);
    EXPECT_EQ(image.ReadChip(), "24C02");

    image.Assign(std::vector<std::uint8_t>{9, 9, 9, 9});  // the bytes read from the chip
    image.PutBack();
    EXPECT_EQ(Bytes(image), (std::vector<std::uint8_t>{1, 2, 3, 4}));

    image.BeginRead(EChipRead::BlankCheck);
    image.Fit("24C04", 6);
    image.PutBack();
    EXPECT_EQ(Bytes(image), (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0}));
    image.ForgetRead();
    EXPECT_EQ(image.ReadPurpose(), EChipRead::Read);
}

}  // namespace
}  // namespace programmer
