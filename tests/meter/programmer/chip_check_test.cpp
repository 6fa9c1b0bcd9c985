// The reports of BLANK CHECK and COMPARE, and the count under a verify error.

// Project
#include "programmer/chip_check.h"
#include "programmer/verify_result.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <cstdint>
#include <vector>

namespace programmer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 256-byte chip, blank but for 0x00 at the given offsets.
Bytes ChipWithZerosAt(const std::vector<std::size_t>& offsets) {
    Bytes chip(256, 0xFF);
    // An offset must be below 256, since operator[] checks no bounds. The order of the offsets
    // does not matter.
    for (const std::size_t offset : offsets) chip[offset] = 0x00;
    return chip;
}

// The last case lists its offsets as 80, 00, 42 and expects 0000, so "the first" means the lowest
// address, not the first one listed. Offset 0xFF is the chip's last byte, which a scan ending one
// short would miss.
TEST(ChipCheckText, BlankCheckSaysBlankOrCountsAndNamesTheFirst) {
    const struct {
        std::vector<std::size_t> zeros;
        const char* text;
    } cases[] = {
        {{}, "The chip is blank: all its 256 bytes are 0xFF."},
        {{0xFF}, "The chip is not blank: 1 byte of 256 is not 0xFF, the first at address 00FF."},
        {{0x80, 0x00, 0x42}, "The chip is not blank: 3 bytes of 256 are not 0xFF, the first at address 0000."},
    };
    for (const auto& c : cases) EXPECT_EQ(BlankCheckText(ChipWithZerosAt(c.zeros)), c.text);
}

TEST(ChipCheckText, CompareCountsAndNamesTheFirstFew) {
    std::vector<std::size_t> eleven;
    // Runs from 0x10 to 0xB0, eleven offsets: the report names eight and sums up the other three.
    for (std::size_t offset = 0x10; offset < 0x10 + 11 * 0x10; offset += 0x10) eleven.push_back(offset);
    const struct {
        std::vector<std::size_t> zeros;
        const char* text;
    } cases[] = {
        {{}, "The chip holds the image: all 512 bytes are the same."},
        {{0x1A0}, "The chip differs from the image in 1 byte, at 01A0."},
        {{0x1A0, 0x11, 0x10}, "The chip differs from the image in 3 bytes, at 0010, 0011 and 01A0."},
        {eleven, "The chip differs from the image in 11 bytes, at 0010, 0020, 0030, 0040, 0050, 0060, 0070, 0080 "
                 "and 3 more."},
    };
    // An all-0xFF image makes each zeroed offset exactly one difference, and 512 bytes leave room
    // for an address above 00FF.
    const Bytes image(512, 0xFF);
    for (const auto& c : cases) {
        Bytes chip = image;
        for (const std::size_t offset : c.zeros) chip[offset] = 0x00;
        EXPECT_EQ(CompareText(image, chip), c.text);
    }
}

TEST(ChipCheckText, VerifyDetailCountsEveryDifference) {
    EXPECT_EQ(VerifyDetailText(3), "3 bytes differ in all.");
    EXPECT_EQ(VerifyDetailText(1), "This is the only byte that differs.");
    // The count is that of the comparison, the bytes only one image has included.
    const VerifyResult result = CompareImages(Bytes(16, 0xFF), Bytes{0xFF, 0x00, 0xFF, 0x00});
    // Offsets 1 and 3 differ in value and 4 to 15 exist in the first image alone: 2 + 12 = 14.
    EXPECT_EQ(VerifyDetailText(result.differences), "14 bytes differ in all.");
    // The list of offsets stops at eight, while the count goes on to 14.
    EXPECT_EQ(result.firstOffsets, (std::vector<std::size_t>{1, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace programmer
