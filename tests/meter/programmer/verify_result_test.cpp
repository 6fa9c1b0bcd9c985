/*
 * Holds the comparison of an expected image with the bytes read back to its first differing offset
 * and its count of differences, then checks the text that reports one differing byte. The cases
 * vary the length of the read-back as well as its contents, because a length mismatch counts as
 * differences too.
 */
#include "programmer/verify_result.h"

// Standard
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace programmer {
namespace {

TEST(CompareImages, FirstDifferenceAndCount) {
    std::vector<std::uint8_t> expected(0x200, 0xFF);
    const struct Case {
        const char* what;
        std::vector<std::size_t> changed;  // offsets read back as 0x00
        std::size_t readBackSize;
        std::optional<std::size_t> first;
        std::size_t count;
    } cases[] = {
        {"equal", {}, 0x200, std::nullopt, 0},
        {"at 0", {0}, 0x200, 0, 1},
        {"two", {0x1A0, 0x1FF}, 0x200, 0x1A0, 2},
        {"read back short", {}, 0x1F0, 0x1F0, 0x10},
        {"read back long", {0x20}, 0x208, 0x20, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> readBack(c.readBackSize, 0xFF);
        for (const std::size_t offset : c.changed) readBack[offset] = 0x00;
        // An offset held by only one side counts as one difference: 0x1F0 bytes against 0x200 give
        // 0x10 from offset 0x1F0, and 0x208 bytes with 0x20 changed give 1 + 8 = 9.
        const VerifyResult result = CompareImages(expected, readBack);
        EXPECT_EQ(result.firstDifference, c.first);
        EXPECT_EQ(result.differences, c.count);
    }
}

TEST(VerifyErrorText, SixDigitOffsetExpectedThenReadBackInCapitals) {
    EXPECT_EQ(VerifyErrorText(0x1A0, 0xFF, 0x00), "Verify error in addr: 0001A0: 0xFF <-> 0x00");
    EXPECT_EQ(VerifyErrorText(0, 0x0a, 0xb1), "Verify error in addr: 000000: 0x0A <-> 0xB1");
    EXPECT_EQ(VerifyErrorText(0xFFFF, 0x5A, 0xA5), "Verify error in addr: 00FFFF: 0x5A <-> 0xA5");
}

}  // namespace
}  // namespace programmer
