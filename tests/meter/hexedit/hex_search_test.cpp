// What the Find, Go To and Fill boxes make of the user's input, and the search itself in both directions.

// Project
#include "hexedit/hex_search.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hexedit {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A bad input has to give both an error and no bytes, so each case checks the two fields together:
// half a pattern must not be left behind for the search to use.
TEST(HexSearchTest, PatternsTakeHexPairsOrAsciiText) {
    struct Case {
        const char* input;
        ESearchKind kind;
        Bytes bytes;
        const char* error;  // empty when the input is good
    };
    // A run of digits between blanks is split into pairs from its left, so "4f4b" gives 4F 4B, and
    // the parity is judged per run: "41 4" names the 4 alone, while "414" is named whole. A
    // character that is no hex digit is told as such, even where the digit count is off as well
    // ("4G"). A 0x prefix is refused here, unlike in the address and fill boxes.
    const Case cases[] = {
        {"4F 4B", ESearchKind::HexBytes, {0x4F, 0x4B}, ""},
        {" 4f4b\t00 ", ESearchKind::HexBytes, {0x4F, 0x4B, 0x00}, ""},
        {"414", ESearchKind::HexBytes, {},
         "\"414\" has an odd number of hex digits: each byte takes two, so 4 is written 04."},
        {"41 4", ESearchKind::HexBytes, {},
         "\"4\" has an odd number of hex digits: each byte takes two, so 4 is written 04."},
        {"4G", ESearchKind::HexBytes, {},
         "\"G\" is not a hex digit: type the bytes as pairs of hex digits (0-9, A-F), for example 4F 4B."},
        {"0x41", ESearchKind::HexBytes, {},
         "\"x\" is not a hex digit: type the bytes as pairs of hex digits (0-9, A-F), for example 4F 4B."},
        {"  ", ESearchKind::HexBytes, {}, "Type the bytes to find as pairs of hex digits, for example 4F 4B."},
        {"Ok 4F", ESearchKind::Text, {'O', 'k', ' ', '4', 'F'}, ""},
        {"", ESearchKind::Text, {}, "Type the text to find."},
        {"caf\xC3\xA9!", ESearchKind::Text, {},
         "\"\xC3\xA9\" is not a printable ASCII character: look for such bytes as hex digits."},
        {"a\tb", ESearchKind::Text, {},
         "\"\t\" is not a printable ASCII character: look for such bytes as hex digits."},
    };
    for (const Case& c : cases) {
        const SSearchPattern pattern = ParseSearchPattern(c.input, c.kind);
        EXPECT_EQ(pattern.bytes, c.bytes) << c.input;
        EXPECT_EQ(pattern.error, c.error) << c.input;
    }
}

TEST(HexSearchTest, PatternsAreShownAsTheyWereGiven) {
    // 0x0B has to keep its leading zero, so that the shown text could be typed back as pairs.
    EXPECT_EQ(DescribePattern(Bytes{0x4F, 0x0B, 0xFF}, ESearchKind::HexBytes), "4F 0B FF");
    EXPECT_EQ(DescribePattern(Bytes{'O', 'K'}, ESearchKind::Text), "\"OK\"");
}

TEST(HexSearchTest, AddressesAreHexWithinTheImage) {
    struct Case {
        const char* input;
        std::uint32_t length;
        std::uint32_t address;
        const char* error;
    };
    // A length of 512 makes 0x1FF the last good address and 0x200 the first bad one. The eighteen
    // F digits do not fit 32 bits: they must be refused as past the end, not wrapped to a small
    // address. With a length of 0 there is no last address, so even "0" is refused.
    const Case cases[] = {
        {"1a0", 512, 0x1A0, ""},
        {" 0x01FF ", 512, 0x1FF, ""},
        {"0", 1, 0, ""},
        {"200", 512, 0, "Address 200 is past the end of the image: the last address is 01FF."},
        {"ffffffffffffffffff", 0x10000, 0,
         "Address FFFFFFFFFFFFFFFFFF is past the end of the image: the last address is FFFF."},
        {"12 3", 512, 0, "\" \" is not a hex digit: type the address in hex, from 0000 to 01FF."},
        {"-1", 512, 0, "\"-\" is not a hex digit: type the address in hex, from 0000 to 01FF."},
        {"", 256, 0, "Type an address in hex, from 0000 to 00FF."},
        {"0x", 256, 0, "\"x\" is not a hex digit: type the address in hex, from 0000 to 00FF."},
        {"0", 0, 0, "The image is empty: there is no address to go to."},
    };
    for (const Case& c : cases) {
        const SAddressInput parsed = ParseAddress(c.input, c.length);
        // A refused address reads as 0, which is also a good address, so a caller has to look at
        // the error to tell them apart.
        EXPECT_EQ(parsed.address, c.address) << c.input;
        EXPECT_EQ(parsed.error, c.error) << c.input;
    }
}

TEST(HexSearchTest, TheFillByteIsOneByteInHex) {
    struct Case {
        const char* input;
        std::uint8_t value;
        const char* error;
    };
    // The value decides, not the number of digits: "00FF" is 0xFF, while "100" is 256 and too
    // large. Eleven F digits would overflow 32 bits and must still be told as more than one byte,
    // quoted as typed.
    const Case cases[] = {
        {"ff", 0xFF, ""},
        {" 0xA5 ", 0xA5, ""},
        {"7", 0x07, ""},
        {"00FF", 0xFF, ""},
        {"", 0, "Type the byte in hex, 00 to FF."},
        {"100", 0, "100 is more than one byte: type the byte in hex, 00 to FF."},
        {"fffffffffff", 0, "fffffffffff is more than one byte: type the byte in hex, 00 to FF."},
        {"g1", 0, "\"g\" is not a hex digit: type the byte in hex, 00 to FF."},
        {"0x", 0, "\"x\" is not a hex digit: type the byte in hex, 00 to FF."},
    };
    for (const Case& c : cases) {
        const SByteInput parsed = ParseByte(c.input);
        EXPECT_EQ(parsed.value, c.value) << c.input;
        EXPECT_EQ(parsed.error, c.error) << c.input;
    }
}

TEST(HexSearchTest, SearchGoesEitherWayAndWrapsAtTheEnds) {
    // Matches of AA AA at 2, 3 (overlapping) and 9.
    const Bytes data{0x00, 0x01, 0xAA, 0xAA, 0xAA, 0x05, 0x06, 0x07, 0x08, 0xAA, 0xAA, 0x0B};
    // At offset 2 the run of three AA bytes matches, and again at 3, so a search that skipped a
    // whole match at a time would lose the second one.
    const Bytes pattern{0xAA, 0xAA};
    struct Case {
        std::uint32_t from;
        EDirection direction;
        std::optional<std::uint32_t> offset;
        bool wrapped;
    };
    // A forward search takes a match at the start offset itself (2 gives 2), a backward one only
    // matches before it (9 gives 3, 3 gives 2). From 10 just one AA is left before 0B, so the
    // search wraps to 2. A start at or beyond the length of 12 wraps too, without overflowing at
    // 0xFFFFFFFF.
    const Case cases[] = {
        {0, EDirection::Forward, 2, false},  {2, EDirection::Forward, 2, false},
        {3, EDirection::Forward, 3, false},  {4, EDirection::Forward, 9, false},
        {10, EDirection::Forward, 2, true},  {12, EDirection::Forward, 2, true},
        {0xFFFFFFFF, EDirection::Forward, 2, true},
        {12, EDirection::Backward, 9, false}, {9, EDirection::Backward, 3, false},
        {3, EDirection::Backward, 2, false},  {2, EDirection::Backward, 9, true},
        {0, EDirection::Backward, 9, true},
    };
    for (const Case& c : cases) {
        const std::optional<SMatch> match = FindPattern(data, pattern, c.from, c.direction);
        // This must be an ASSERT: the lines below dereference both optionals, which needs them to
        // hold a value.
        ASSERT_EQ(match.has_value(), c.offset.has_value()) << c.from;
        EXPECT_EQ(match->offset, *c.offset) << c.from << (c.direction == EDirection::Forward ? " forward" : " backward");
        EXPECT_EQ(match->wrapped, c.wrapped) << c.from;
    }
}

TEST(HexSearchTest, NothingIsFoundWhereNothingFits) {
    const Bytes data{'a', 'b', 'c'};
    // Both directions get the same inputs: a pattern whose first byte matches but not its second,
    // one longer than the data, an empty pattern and empty data.
    for (const EDirection direction : {EDirection::Forward, EDirection::Backward}) {
        EXPECT_FALSE(FindPattern(data, Bytes{'b', 'd'}, 0, direction));
        EXPECT_FALSE(FindPattern(data, Bytes{'a', 'b', 'c', 'd'}, 0, direction));
        EXPECT_FALSE(FindPattern(data, Bytes{}, 0, direction));
        EXPECT_FALSE(FindPattern(Bytes{}, Bytes{'a'}, 0, direction));
        // The whole image is one match, found from wherever the search starts.
        EXPECT_EQ(FindPattern(data, data, 1, direction)->offset, 0U);
    }
}

}  // namespace
}  // namespace hexedit
