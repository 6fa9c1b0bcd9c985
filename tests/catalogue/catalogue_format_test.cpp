/*
 * Feeds byte strings to the catalogue's Load and compares what Store writes, without touching the
 * disk. A file holds a type-name count, the type names, a four-byte chip count and then, for each
 * chip, a name and a twelve-byte block; numbers are stored low byte first. The tests cover the
 * places where a length or count changes its form, wide names, bytes after the end and damaged
 * files. StoreBytes and OneChipNamed supply the store result and the smallest catalogue with a
 * chip.
 */
#include "catalogue/block_rules.h"
#include "catalogue/data_chips.h"
#include "support/hex_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using catalogue::CDataChips;
using catalogue::CatalogueResult;
using catalogue::ChipParams;
using catalogue_test::Hex;
using catalogue_test::ToHex;

// One type name "I2C" and the chip 24C01 with the block a new I2C chip gets.
const std::string WORKED_EXAMPLE =
    Hex("01 00 03 49 32 43 01 00 00 00 05 32 34 43 30 31 80 80 00 01 20 10 10 08 A0 00 10 00");

// A failed store is recorded as a test failure, but the bytes are still returned, since an ASSERT
// cannot leave a function with a result.
std::string StoreBytes(const CDataChips& chips) {
    std::string file;
    const CatalogueResult result = chips.Store(file);
    EXPECT_TRUE(result.ok) << result.message;
    return file;
}

// The value-initialised ChipParams gives a block of twelve zero bytes, which tests with hand-made
// files match by appending twelve zeros.
CDataChips OneChipNamed(const std::string& name) {
    CDataChips chips;
    chips.AddEmpty();
    chips.SetChip(0, name, ChipParams{});
    return chips;
}

// The 28 bytes are 2 for the type count, 4 for "I2C" with its length, 4 for the chip count, 6 for
// "24C01" with its length and 12 for the block.
TEST(CatalogueFormat, WorkedExampleLoadsAndStoresByteForByte) {
    CDataChips chips;
    const CatalogueResult result = chips.Load(WORKED_EXAMPLE);
    ASSERT_TRUE(result.ok) << catalogue::Describe(result);

    ASSERT_EQ(chips.GetTypeCount(), 1);
    EXPECT_EQ(chips.GetTypeName(0), "I2C");
    ASSERT_EQ(chips.GetCount(), 1);
    EXPECT_EQ(chips.GetName(0), "24C01");
    const catalogue::BlockResult newChip = catalogue::BuildI2cBlock(catalogue::DefaultI2cSettings());
    ASSERT_TRUE(newChip.params);
    // Ties the literal bytes to the block rules: changing the default I2C settings breaks this
    // line until the example is changed as well.
    EXPECT_EQ(chips.GetChips()[0].params, *newChip.params);

    EXPECT_EQ(ToHex(StoreBytes(chips)), ToHex(WORKED_EXAMPLE));
}

TEST(CatalogueFormat, SixZeroBytesAreAnEmptyCatalogue) {
    CDataChips chips;
    // Loaded first so that the second load has something to clear. The six zeros are the two-byte
    // type count and the four-byte chip count.
    ASSERT_TRUE(chips.Load(WORKED_EXAMPLE).ok);
    ASSERT_TRUE(chips.Load(Hex("00 00 00 00 00 00")).ok);
    EXPECT_EQ(chips.GetTypeCount(), 0);
    EXPECT_EQ(chips.GetCount(), 0);
    EXPECT_EQ(StoreBytes(CDataChips()), Hex("00 00 00 00 00 00"));
}

// A name's length prefix by length: one byte below 255, then 0xFF and 16 bits up to 65533, then 0xFF 0xFFFF
// and 32 bits. The chip name starts at byte 6, after the empty type list and the chip count.
TEST(CatalogueFormat, NameLengthPrefixes) {
    // The lengths sit on both sides of each change of form. 65534 would fit 16 bits, but as FF FE
    // FF it would read as the mark of a wide string, so it takes the 32-bit form. 70000 is
    // 0x00011170, stored as 70 11 01 00.
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    const Case cases[] = {
        {0, Hex("00")},
        {254, Hex("FE")},
        {255, Hex("FF FF 00")},
        {65533, Hex("FF FD FF")},
        {65534, Hex("FF FF FF FE FF 00 00")},
        {70000, Hex("FF FF FF 70 11 01 00")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.length);
        const std::string name(test.length, 'n');
        const std::string file = StoreBytes(OneChipNamed(name));
        ASSERT_EQ(file.size(), 6 + test.prefix.size() + test.length + catalogue::CHIP_PARAMS_SIZE);
        EXPECT_EQ(ToHex(file.substr(6, test.prefix.size())), ToHex(test.prefix));

        CDataChips loaded;
        ASSERT_TRUE(loaded.Load(file).ok);
        EXPECT_EQ(loaded.GetName(0), name);
    }
}

// 0xFFFF in the two-byte count announces a 32-bit count, so 65535 itself cannot use the short form
// and becomes FF FF followed by FF FF 00 00. 65534 still fits as FE FF.
TEST(CatalogueFormat, TypeCountOf65535TakesTheLongForm) {
    CDataChips chips;
    for (int index = 0; index < 65535; ++index) chips.AddTypeName("t");
    const std::string file = StoreBytes(chips);
    EXPECT_EQ(ToHex(file.substr(0, 6)), "FF FF FF FF 00 00");

    CDataChips loaded;
    ASSERT_TRUE(loaded.Load(file).ok);
    EXPECT_EQ(loaded.GetTypeCount(), 65535);

    CDataChips oneFewer;
    for (int index = 0; index < 65534; ++index) oneFewer.AddTypeName("t");
    EXPECT_EQ(ToHex(StoreBytes(oneFewer).substr(0, 2)), "FE FF");
}

// Names are bytes, whatever encoding they are in: they come back exactly, embedded zero bytes included.
TEST(CatalogueFormat, NamesAreKeptByteForByte) {
    // The explicit length of 7 is needed: without it the string would end at the zero byte after
    // "24C".
    const std::string name("24C\x00\xE9\xFF\x80", 7);
    CDataChips chips = OneChipNamed(name);
    chips.AddTypeName(std::string("\xC4\x00", 2));
    CDataChips loaded;
    ASSERT_TRUE(loaded.Load(StoreBytes(chips)).ok);
    EXPECT_EQ(loaded, chips);
}

// Another writer may have stored a name as UTF-16LE behind 0xFF 0xFFFE; it is read as UTF-8 and stored back
// as a plain string.
TEST(CatalogueFormat, WideNamesAreReadAsUtf8) {
    struct Case {
        const char* what;
        std::string encoded;
        std::string name;
    };
    // 300 code units of two bytes each, enough to need the 16-bit length 2C 01.
    const std::string longWide = [] {
        std::string text;
        for (int index = 0; index < 300; ++index) text += Hex("41 00");
        return text;
    }();
    // After the mark FF FE FF comes a length in the same three forms as for plain strings,
    // counting 16-bit units and not characters. The surrogate pair has length 2 but is one
    // character, four bytes long in UTF-8.
    const Case cases[] = {
        {"ASCII", Hex("FF FE FF 03 41 00 42 00 43 00"), "ABC"},
        {"Latin and CJK", Hex("FF FE FF 02 E9 00 2D 4E"), "\xC3\xA9\xE4\xB8\xAD"},
        {"surrogate pair", Hex("FF FE FF 02 3D D8 00 DE"), "\xF0\x9F\x98\x80"},
        {"16-bit length", Hex("FF FE FF FF 2C 01") + longWide, std::string(300, 'A')},
        {"32-bit length", Hex("FF FE FF FF FF FF 01 00 00 00 5A 00"), "Z"},
        {"empty", Hex("FF FE FF 00"), ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CDataChips chips;
        // One chip and no type names in front, twelve zero bytes as the block behind.
        const CatalogueResult result = chips.Load(Hex("00 00 01 00 00 00") + test.encoded + std::string(12, '\0'));
        ASSERT_TRUE(result.ok) << catalogue::Describe(result);
        EXPECT_EQ(chips.GetName(0), test.name);
        // The stored file must equal that of a catalogue which had the plain name from the start,
        // so no trace of the wide form remains.
        EXPECT_EQ(StoreBytes(chips), StoreBytes(OneChipNamed(test.name)));
    }
}

TEST(CatalogueFormat, WideNameWithLength65534) {
    // Inside a wide string 0xFFFE is a length, not a second mark.
    std::string file = Hex("00 00 01 00 00 00 FF FE FF FF FE FF");
    // 65534 units take 131068 bytes. Reading the second FF FE FF as another mark would make the
    // first 61 a length of 97 and lose the place in the file.
    for (int index = 0; index < 65534; ++index) file += Hex("61 00");
    file += std::string(12, '\0');
    CDataChips chips;
    ASSERT_TRUE(chips.Load(file).ok);
    EXPECT_EQ(chips.GetName(0), std::string(65534, 'a'));
}

// A damaged file, the offset at which the load must give up, and a piece of text its message must
// contain. The offset is where the faulty item starts, its length prefix included, not where the
// bytes run out.
struct MalformedCase {
    const char* what;
    std::string file;
    std::uint64_t offset;
    const char* mentions;
};

// Each file is refused at the byte where the fault is found, and the message names what is wrong.
TEST(CatalogueFormat, MalformedFilesAreRefusedAndLeaveTheCatalogueEmpty) {
    // Fourteen bytes of filler; together with the six bytes in front of them they make the twenty.
    // A huge count must be refused against so few bytes instead of being believed.
    const std::string twentyBytes = std::string(14, 'x');
    // In the last case the counts take 6 bytes, the empty name 1, the first block 12 and the
    // second name 6, so the second block starts at 25; only 7 of its 12 bytes are there.
    const MalformedCase cases[] = {
        {"zero-length file", "", 0, "empty"},
        {"one byte", Hex("01"), 0, "type-name count"},
        {"long count cut short", Hex("FF FF 01 00"), 0, "type-name count"},
        {"more names than bytes", Hex("01 00 03 49 32"), 0, "type-name count 1"},
        {"type count 2^31 in 20 bytes", Hex("FF FF 00 00 00 80") + twentyBytes, 0, "type-name count 2147483648"},
        {"name longer than the file", Hex("01 00 05 41 42 43 44"), 2, "type name 1 of 1"},
        {"name length cut short", Hex("01 00 FF FF FF 00 00"), 2, "length of type name 1 of 1"},
        {"chip count cut short", Hex("01 00 02 41 42 00 00"), 5, "chip count"},
        {"negative chip count", Hex("00 00 FF FF FF FF"), 2, "negative"},
        {"more chips than bytes", Hex("00 00 01 00 00 00"), 2, "chip count 1"},
        {"chip count 2^31-1 in 20 bytes", Hex("00 00 FF FF FF 7F") + twentyBytes, 2, "chip count 2147483647"},
        {"chip name longer than the file", Hex("00 00 01 00 00 00 FF FF FF FF FF FF 7F") + std::string(12, 'p'), 6,
         "name of chip 1 of 1"},
        {"wide name longer than the file", Hex("00 00 01 00 00 00 FF FE FF 10 41 00") + std::string(12, 'p'), 6,
         "name of chip 1 of 1"},
        {"block cut short", Hex("00 00 01 00 00 00 05 32 34 43 30 31 80 80 00 01 20 10 10"), 12,
         "parameter block of chip 1 of 1"},
        {"second block cut short",
         Hex("00 00 02 00 00 00 00") + std::string(12, 'p') + Hex("05 41 42 43 44 45") + std::string(7, 'q'), 25,
         "parameter block of chip 2 of 2"},
    };
    for (const MalformedCase& test : cases) {
        SCOPED_TRACE(test.what);
        CDataChips chips;
        // A full catalogue comes first, so the zero counts at the end prove that a failed load
        // clears it and does not keep the old lists.
        ASSERT_TRUE(chips.Load(WORKED_EXAMPLE).ok);
        const CatalogueResult result = chips.Load(test.file);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.offset, test.offset) << result.message;
        EXPECT_NE(result.message.find(test.mentions), std::string::npos) << result.message;
        EXPECT_EQ(chips.GetCount(), 0);
        EXPECT_EQ(chips.GetTypeCount(), 0);
    }
}

// They mean nothing to the lists, but a store writes them back where they were.
TEST(CatalogueFormat, BytesAfterTheLastChipAreIgnoredAndKept) {
    CDataChips chips;
    ASSERT_TRUE(chips.Load(WORKED_EXAMPLE + Hex("00 7F")).ok);
    EXPECT_EQ(chips.GetCount(), 1);
    EXPECT_EQ(StoreBytes(chips), WORKED_EXAMPLE + Hex("00 7F"));
    // The kept bytes belong to the file they came with: loading one without them must drop them,
    // or the next store would append them to the wrong catalogue.
    ASSERT_TRUE(chips.Load(WORKED_EXAMPLE).ok);
    EXPECT_EQ(StoreBytes(chips), WORKED_EXAMPLE);
}

// Cuts the worked example at every length from 0 to one byte short. No shorter piece may pass as a
// complete catalogue, and the reported offset may not lie beyond the bytes given.
TEST(CatalogueFormat, EveryTruncationIsRefusedWithinTheData) {
    CDataChips chips;
    ASSERT_TRUE(chips.Load(WORKED_EXAMPLE).ok);
    const std::string file = StoreBytes(chips);
    for (std::size_t size = 0; size < file.size(); ++size) {
        SCOPED_TRACE(size);
        CDataChips cut;
        const CatalogueResult result = cut.Load(std::string_view(file).substr(0, size));
        EXPECT_FALSE(result.ok);
        // Has to be an ASSERT, because the next line dereferences the offset.
        ASSERT_TRUE(result.offset);
        EXPECT_LE(*result.offset, size);
        EXPECT_EQ(cut.GetCount(), 0);
    }
}

// The "byte 2: " prefix appears when the result carries an offset; a failure made from a message
// alone has none and is given as it stands.
TEST(CatalogueFormat, DescribeGivesOffsetAndMessage) {
    CDataChips chips;
    EXPECT_EQ(catalogue::Describe(chips.Load(Hex("00 00 FF FF FF FF"))), "byte 2: the chip count -1 is negative");
    EXPECT_EQ(catalogue::Describe(CatalogueResult::Failure("no disk")), "no disk");
}

}  // namespace
