/*
 * Checks Crc32 against known values for text and byte vectors, and checks that a finished CRC
 * passed as the second argument carries the sum on over the next piece.
 */
#include "common/crc32.h"

// Standard
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace checksum {
namespace {

// The check value of CRC-32 and what zlib's crc32() gives for the others.
TEST(Crc32, GivesZlibsValuesWholeAndInPieces) {
    const struct Case {
        std::string bytes;
        std::uint32_t crc;
    } cases[] = {
        {"", 0x00000000},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        {std::string(32, '\0'), 0x190A55AD},
        {std::string(32, '\xFF'), 0xFF6CAB0B},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.bytes);
        EXPECT_EQ(Crc32(test.bytes), test.crc);
        // Conversion to unsigned bytes turns '\xFF' into 255 even where char is signed.
        const std::vector<std::uint8_t> bytes(test.bytes.begin(), test.bytes.end());
        EXPECT_EQ(Crc32(bytes), test.crc);
        // Nine bytes are cut at 0 and 5; the cut at 0 starts from the CRC of nothing, which is 0.
        for (std::size_t cut = 0; cut <= test.bytes.size(); cut += 5) {
            const std::string_view whole = test.bytes;
            EXPECT_EQ(Crc32(whole.substr(cut), Crc32(whole.substr(0, cut))), test.crc) << "cut at " << cut;
        }
    }
}

}  // namespace
}  // namespace checksum
