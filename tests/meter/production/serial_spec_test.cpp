/*
 * Checks how a serial number is described on the command line, counted from chip to chip and
 * written into a chip image. ParseSerialSpec turns the --serial text and a separately parsed
 * format into a SerialSpec, SerialNumberAfter and NextSerialNumber count with its start and step,
 * and CheckSerialInChip and Stamp decide whether the place and the number fit before bytes are
 * written. Failures come back as text, with an empty string for success. Most tables compare that
 * text in full, so a reworded message has to be changed here too.
 */
#include "production/serial_spec.h"

// Standard
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace production {
namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
constexpr SerialFormat kLe = SerialFormat::LittleEndian;
constexpr SerialFormat kBe = SerialFormat::BigEndian;
constexpr SerialFormat kAscii = SerialFormat::Ascii;

// The message expected when a part is not a number. The table uses it for an empty part, 0x
// without digits, a leading space, a minus sign, a trailing letter and a value one above the
// 64-bit limit.
std::string NotANumber(const std::string& part, const std::string& text) {
    return "--serial: " + part + " must be a decimal or 0x-hex number up to 18446744073709551615, not \"" + text + "\"";
}

TEST(ParseSerialSpec, ReadsGoodTextsAndNamesTheWrongPartOfBadOnes) {
    // STEP reads as 1 when left out. BYTES may be up to 8 in the binary formats, the size of a
    // 64-bit number, but up to 20 in ascii, the digit count of 18446744073709551615. START has to
    // fit in BYTES: 255 passes for 1 byte and 256 does not, 9999 passes for 4 digits and 10000
    // does not.
    const struct Case {
        const char* text;
        SerialFormat format;
        SerialSpec spec;    // when error is empty
        std::string error;
    } cases[] = {
        {"0x7FF0:4:1000", kLe, {0x7FF0, 4, 1000, 1, kLe}, ""},
        {"16:2:0x10:5", kBe, {16, 2, 16, 5, kBe}, ""},
        {"0X10:0x8:18446744073709551615:0xFFFFFFFFFFFFFFFF", kLe, {16, 8, kLargest, kLargest, kLe}, ""},
        {"0:20:18446744073709551615", kAscii, {0, 20, kLargest, 1, kAscii}, ""},
        {"0:1:255", kLe, {0, 1, 255, 1, kLe}, ""},
        {"0:4:9999", kAscii, {0, 4, 9999, 1, kAscii}, ""},
        {"0:4", kLe, {}, "--serial: expected ADDR:BYTES:START[:STEP], not \"0:4\""},
        {"0:4:1:1:1", kLe, {}, "--serial: expected ADDR:BYTES:START[:STEP], not \"0:4:1:1:1\""},
        {":4:1", kLe, {}, NotANumber("ADDR", "")},
        {"0x:4:1", kLe, {}, NotANumber("ADDR", "0x")},
        {"0:4: 1", kLe, {}, NotANumber("START", " 1")},
        {"0:4:-1", kLe, {}, NotANumber("START", "-1")},
        {"0:4:18446744073709551616", kLe, {}, NotANumber("START", "18446744073709551616")},
        {"0:4:1:1x", kLe, {}, NotANumber("STEP", "1x")},
        {"0:12:1", kLe, {}, "--serial: BYTES must be 1 to 8, not 12"},
        {"0:0:1", kBe, {}, "--serial: BYTES must be 1 to 8, not 0"},
        {"0:9:1", kBe, {}, "--serial: BYTES must be 1 to 8, not 9"},
        {"0:21:1", kAscii, {}, "--serial: BYTES must be 1 to 20 for ascii, not 21"},
        {"0:4:1:0", kLe, {}, "--serial: STEP may not be 0"},
        {"0:1:256", kLe, {}, "--serial: START 256 does not fit in 1 byte (at most 255)"},
        {"0:4:10000", kAscii, {}, "--serial: START 10000 does not fit in 4 digits (at most 9999)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SerialSpecInput input = ParseSerialSpec(c.text, c.format);
        EXPECT_EQ(input.error, c.error);
        // The spec is compared only for good texts; for bad ones the table leaves it empty and
        // nothing is expected of it.
        if (!c.error.empty()) continue;
        EXPECT_EQ(input.spec.address, c.spec.address);
        EXPECT_EQ(input.spec.bytes, c.spec.bytes);
        EXPECT_EQ(input.spec.start, c.spec.start);
        EXPECT_EQ(input.spec.step, c.spec.step);
        EXPECT_EQ(input.spec.format, c.spec.format);
    }
}

TEST(ParseSerialFormat, TakesExactlyTheThreeWords) {
    for (SerialFormat format : {kLe, kBe, kAscii}) {
        // Goes from format to word and back, so the words that are written and the words that are
        // accepted can't drift apart.
        const SerialFormatInput input = ParseSerialFormat(SerialFormatWord(format));
        EXPECT_EQ(input.error, "");
        EXPECT_EQ(input.format, format);
    }
    // Case matters, and neither a longer word nor the beginning of one is accepted.
    for (const char* word : {"", "LE", "little", "asc"})
        EXPECT_EQ(ParseSerialFormat(word).error,
                  "--serial-format: must be le, be or ascii, not \"" + std::string(word) + "\"");
}

// The chip's bytes around the stamp must stay as they were: the stamp ends at the last byte of the chip.
TEST(Stamp, WritesTheNumberInEachFormatAtTheEndOfTheChip) {
    // None of the stamps below contains this value, so a byte that was left out or written outside
    // the stamp shows up in the comparison.
    constexpr std::uint8_t kUntouched = 0xEE;
    constexpr std::size_t kChipSize = 32;
    // A number shorter than its field is filled up at the high end. 0x0102 in 3 bytes becomes 02
    // 01 00 in little endian and 00 01 02 in big endian, and 4207 in 6 ascii digits becomes
    // 004207.
    const struct Case {
        SerialFormat format;
        unsigned bytes;
        std::uint64_t number;
        std::vector<std::uint8_t> stamp;
    } cases[] = {
        {kLe, 4, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {kBe, 4, 0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {kLe, 3, 0x0102, {0x02, 0x01, 0x00}},
        {kBe, 3, 0x0102, {0x00, 0x01, 0x02}},
        {kLe, 8, kLargest - 1, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {kBe, 8, 0x0102030405060708, {1, 2, 3, 4, 5, 6, 7, 8}},
        {kLe, 1, 255, {0xFF}},
        {kAscii, 6, 4207, {'0', '0', '4', '2', '0', '7'}},
        {kAscii, 3, 999, {'9', '9', '9'}},
        {kAscii, 20, kLargest, {'1', '8', '4', '4', '6', '7', '4', '4', '0', '7', '3', '7', '0', '9', '5', '5', '1',
                                '6', '1', '5'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SerialFormatWord(c.format)) + " " + std::to_string(c.number));
        // Puts the stamp against the end: 4 bytes go to address 28 of 32 and fill 28 to 31. Start
        // and step don't matter here, as the number is passed to Stamp separately.
        const SerialSpec spec{kChipSize - c.bytes, c.bytes, 0, 1, c.format};
        std::vector<std::uint8_t> chip(kChipSize, kUntouched);
        EXPECT_EQ(Stamp(spec, c.number, chip), "");
        std::vector<std::uint8_t> expected(kChipSize - c.bytes, kUntouched);
        expected.insert(expected.end(), c.stamp.begin(), c.stamp.end());
        EXPECT_EQ(chip, expected);
    }
}

TEST(Stamp, WritesNothingWhenTheNumberOrItsPlaceDoesNotFit) {
    constexpr std::uint8_t kUntouched = 0xEE;
    // The numbers are one above what the field holds, such as 65536 in 2 bytes. The last address
    // is there for the overflow: 0xFFFFFFFFFFFFFFFE + 4 wraps to 2 in 64 bits, which would seem to
    // lie inside a 16-byte chip, so ADDR must be refused by itself before the sum is trusted.
    const struct Case {
        SerialSpec spec;
        std::uint64_t number;
        std::string error;
    } cases[] = {
        {{0, 2, 0, 1, kLe}, 65536, "--serial: the serial number 65536 does not fit in 2 bytes (at most 65535)"},
        {{0, 7, 0, 1, kBe}, std::uint64_t{1} << 56,
         "--serial: the serial number 72057594037927936 does not fit in 7 bytes (at most 72057594037927935)"},
        {{0, 3, 0, 1, kAscii}, 1000, "--serial: the serial number 1000 does not fit in 3 digits (at most 999)"},
        {{13, 4, 0, 1, kLe}, 1, "--serial: ADDR+BYTES is 17 (0x11), past the end of the chip of 16 (0x10) bytes"},
        {{kLargest - 1, 4, 0, 1, kLe}, 1,
         "--serial: ADDR 0xFFFFFFFFFFFFFFFE lies past the end of the chip of 16 (0x10) bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::uint8_t> chip(16, kUntouched);
        EXPECT_EQ(Stamp(c.spec, c.number, chip), c.error);
        // The checks have to come before the first byte is written; a half-written stamp would
        // show here.
        EXPECT_EQ(chip, std::vector<std::uint8_t>(16, kUntouched));
    }
}

TEST(CheckSerialInChip, TheLastBytesOfTheChipAreInsideAndOneMoreIsNot) {
    // 0x1FFC + 4 is 0x2000, exactly the chip's size, so the last byte written is 0x1FFF. One
    // address higher the sum is 0x2001.
    EXPECT_EQ(CheckSerialInChip({0x1FFC, 4, 0, 1, kLe}, 0x2000), "");
    EXPECT_EQ(CheckSerialInChip({0x1FFD, 4, 0, 1, kLe}, 0x2000),
              "--serial: ADDR+BYTES is 8193 (0x2001), past the end of the chip of 8192 (0x2000) bytes");
}

// The count stops with an error where START + n*STEP would wrap past 64 bits and give an old number again.
TEST(SerialNumbers, CountFromStartByStepAndRefuseToWrap) {
    // Starting 10 below the largest number in steps of 5, the count reaches the largest after 2
    // chips and has no room for a third.
    const SerialSpec spec{0, 8, kLargest - 10, 5, kLe};
    // No chips done yet gives START itself, so the argument is the number of chips finished and
    // not the position of the next one.
    EXPECT_EQ(SerialNumberAfter(spec, 0).value, kLargest - 10);
    EXPECT_EQ(SerialNumberAfter(spec, 2).value, kLargest);
    EXPECT_EQ(SerialNumberAfter(spec, 3).error,
              "--serial: the serial number after 3 chips lies beyond 18446744073709551615, the largest that can be "
              "counted");
    // A product of chips and STEP that wraps to a small number is still beyond.
    EXPECT_NE(SerialNumberAfter({0, 8, 0, std::uint64_t{1} << 32, kLe}, std::uint64_t{1} << 32).error, "");

    // Counts on from a given number instead of from START. 5 below the largest still has room for
    // a step of 5; 4 below would go one past it.
    EXPECT_EQ(NextSerialNumber(spec, kLargest - 5).value, kLargest);
    EXPECT_EQ(NextSerialNumber(spec, kLargest - 4).error,
              "--serial: the serial number after 18446744073709551611 lies beyond 18446744073709551615, the largest "
              "that can be counted");
}

}  // namespace
}  // namespace production
