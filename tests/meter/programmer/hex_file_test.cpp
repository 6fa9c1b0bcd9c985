#include "programmer/hex_file.h"

// Project
#include "common/atomic_file.h"
#include "programmer/buffer_file.h"
#include "support/temp_folder.h"

// Standard
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace programmer {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr std::uint8_t kUntouched = 0xEE;

// Sixteen bytes 00..0F at 0 and 10 11 12 13 at 0x10: the lines of a well-formed Intel HEX file.
constexpr const char* kFirstRecord = ":10000000000102030405060708090A0B0C0D0E0F78\n";
constexpr const char* kSecondRecord = ":0400100010111213A6\n";
constexpr const char* kEndRecord = ":00000001FF\n";

class HexFileTest : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& content) {
        const fs::path file = m_folder / name;
        EXPECT_FALSE(fileio::WriteFileAtomically(file, content));
        return file;
    }

    // The image after the well-formed file's twenty bytes went into an untouched one.
    static std::vector<std::uint8_t> AfterBothRecords(std::size_t size) {
        std::vector<std::uint8_t> image(size, kUntouched);
        for (std::size_t i = 0; i < 20 && i < size; ++i) image[i] = static_cast<std::uint8_t>(i);
        return image;
    }

    testsupport::TempFolder m_folder;
};

// Read back by srecord, so the records, checksums and extended addresses written are checked by a reader
// that is not ours.
TEST_F(HexFileTest, SavedImageLoadsBackWhole) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{256}, std::size_t{0xFFFF}, std::size_t{70000}}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> image(size);
        for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>((i * 131 + i / 256) | 1);
        const fs::path file = m_folder / "image.hex";
        const BufferFileResult saved = SaveBufferFile(file, image);
        ASSERT_TRUE(saved.ok) << saved.message;

        std::vector<std::uint8_t> loaded(size, 0);
        const BufferFileResult result = LoadBufferFile(file, loaded);
        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.message, "");
        EXPECT_TRUE(loaded == image);
    }
}

TEST_F(HexFileTest, IntelHexTextHasSixteenBytesARecordAndEndsWithTheEndRecord) {
    std::vector<std::uint8_t> image(17);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(IntelHexText(image), std::string(kFirstRecord) + ":0100100010DF\n" + kEndRecord);
}

TEST_F(HexFileTest, FormatIsToldByTheFirstCharacterThatIsNotBlank) {
    const std::string motorola = "S0030000FC\n"
                                 "S1130000000102030405060708090A0B0C0D0E0F74\n"
                                 "S107001010111213A2\n"
                                 "S9030000FC\n";
    const struct Case {
        const char* what;
        std::string content;
        bool loads;
    } cases[] = {
        {"Intel HEX", std::string(kFirstRecord) + kSecondRecord + kEndRecord, true},
        {"Intel HEX after blank lines", std::string("\n\n") + kFirstRecord + kSecondRecord + kEndRecord, true},
        {"Motorola S-record", motorola, true},
        {"Intel HEX after a UTF-8 byte-order mark", "\xEF\xBB\xBF" + std::string(kFirstRecord) + kSecondRecord + kEndRecord, true},
        {"Motorola S-record after a UTF-8 byte-order mark", "\xEF\xBB\xBF" + motorola, true},
        {"neither", std::string("#") + kFirstRecord + kSecondRecord + kEndRecord, false},
        {"blank", " \n\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = Write("image.hex", c.content);
        std::vector<std::uint8_t> image(32, kUntouched);
        const BufferFileResult result = LoadHexFile(file, image);
        EXPECT_EQ(result.ok, c.loads) << result.message;
        if (c.loads) {
            EXPECT_TRUE(image == AfterBothRecords(32));
        } else {
            EXPECT_EQ(result.message, "Cannot load file " + file.string() +
                                          ": it is neither an Intel HEX nor a Motorola S-record file");
            EXPECT_TRUE(image == std::vector<std::uint8_t>(32, kUntouched));
        }
    }
}

// The first record is good, so a reader that wrote straight into the image would already have changed it.
TEST_F(HexFileTest, MalformedFileIsRefusedWithItsLineAndLeavesTheImage) {
    const struct Case {
        const char* what;
        std::string content;
        std::string line;
    } cases[] = {
        {"bad checksum", std::string(kFirstRecord) + kSecondRecord + ":0400100010111213A7\n" + kEndRecord, "line 3: "},
        {"bad character", std::string(kFirstRecord) + ":04001000101G1213A6\n" + kEndRecord, "line 2: "},
        {"short record", std::string(kFirstRecord) + ":0400100010\n" + kEndRecord, "line 2: "},
        {"bad S-record checksum", "S107001010111213A2\nS107001010111213A3\n", "line 2: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = Write("image.hex", c.content);
        std::vector<std::uint8_t> image(32, kUntouched);
        const BufferFileResult result = LoadHexFile(file, image);
        EXPECT_FALSE(result.ok);
        EXPECT_THAT(result.message, HasSubstr("Cannot load file " + file.string() + ": " + c.line));
        EXPECT_TRUE(image == std::vector<std::uint8_t>(32, kUntouched));
    }
}

TEST_F(HexFileTest, BytesPastTheImageAreCountedNotWritten) {
    // Sixteen bytes at 0x78, of which 0x78..0x7F fit a 128-byte image, and four at 0x1000.
    const fs::path file = Write("image.hex",
                                ":10007800000102030405060708090A0B0C0D0E0F00\n"
                                ":0410000010111213A6\n" +
                                    std::string(kEndRecord));
    std::vector<std::uint8_t> image(128, kUntouched);
    const BufferFileResult result = LoadHexFile(file, image);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.bytesLeftOut, 12u);
    EXPECT_EQ(result.message, "12 bytes of " + file.string() +
                                  " lie at or past the end of the chip (128 bytes) and were not loaded.");
    std::vector<std::uint8_t> expected(128, kUntouched);
    for (std::size_t i = 0; i < 8; ++i) expected[0x78 + i] = static_cast<std::uint8_t>(i);
    EXPECT_TRUE(image == expected);
}

// The files that tools in the field write and read, and the ways they go wrong. A refused file names its
// (first) bad line and leaves the image as it was, even where its first records were good.
TEST_F(HexFileTest, FilesAreReadAsStrictlyAsTheFieldsTools) {
    const std::string both = std::string(kFirstRecord) + kSecondRecord;
    const std::string motorola = "S0030000FC\n"
                                 "S1130000000102030405060708090A0B0C0D0E0F74\n"
                                 "S107001010111213A2\n"
                                 "S9030000FC\n";
    const std::vector<std::uint8_t> untouched(32, kUntouched);
    const std::vector<std::uint8_t> loaded = AfterBothRecords(32);
    const auto crOnly = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', '\r');
        return text;
    };
    const auto lowerCase = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    const struct Case {
        const char* what;
        std::string content;
        bool ok;
        std::string message;  // after "Cannot load file image.hex: " when refused; all of it when loaded
        std::vector<std::uint8_t> image;
    } cases[] = {
        // A line that is no record would take its bytes out of the image.
        {"garbage line", std::string(kFirstRecord) + "garbage\n" + kSecondRecord + kEndRecord, false,
         "line 2: the line starts with 'g', not with the ':' of a record", untouched},
        {"record behind blanks", std::string(kFirstRecord) + "  " + kSecondRecord + kEndRecord, false,
         "line 2: the line starts with ' ', not with the ':' of a record", untouched},
        {"colon damaged", std::string(kFirstRecord) + ";0400100010111213A6\n" + kEndRecord, false,
         "line 2: the line starts with ';', not with the ':' of a record", untouched},
        {"S damaged", "S0030000FC\nS1130000000102030405060708090A0B0C0D0E0F74\nT107001010111213A2\nS9030000FC\n",
         false, "line 3: the line starts with 'T', not with the 'S' of a record", untouched},
        // Two bytes for one address: nobody can tell which the file means.
        {"one address twice", ":0100000011EE\n:0100000022DD\n" + std::string(kEndRecord), false,
         "line 2 gives 22 for address 000000, where line 1 gave 11", untouched},
        {"records overlapping in part", both + ":04000E0010111213A8\n" + kEndRecord, false,
         "line 3 gives 10 for address 00000E, where line 1 gave 0E", untouched},
        {"S2 flipped to S1, checksum still right",
         "S0030000FC\nS1130000000102030405060708090A0B0C0D0E0F74\nS10800001010111213A1\nS9030000FC\n", false,
         "line 3 gives 10 for address 000000, where line 2 gave 00", untouched},
        // The same bytes again do no harm.
        {"a line repeated", std::string(kFirstRecord) + both + kEndRecord, true,
         "Warning about image.hex: line 2 gives again bytes that line 1 gave", loaded},
        {"the file twice over", both + both + both + kEndRecord, true,
         "Warning about image.hex: line 3 gives again bytes that line 1 gave (and 3 more lines do so)", loaded},
        // What SAVE writes for an empty image.
        {"end record alone", kEndRecord, true, "", untouched},
        {"S-record header and end alone", "S0030000FC\nS9030000FC\n", true, "", untouched},
        {"carriage returns alone", crOnly(both + kEndRecord), true, "", loaded},
        {"carriage return and line feed", "\r\n" + crOnly(kFirstRecord) + "\n" + crOnly(kSecondRecord) + "\n" +
             crOnly(kEndRecord) + "\n", true, "", loaded},
        {"lower-case Intel HEX", lowerCase(both + kEndRecord), true, "", loaded},
        {"lower-case S-record", lowerCase(motorola), true, "", loaded},
        {"Ctrl-Z closing the file", both + kEndRecord + "\x1A", true, "", loaded},
        {"S-record with Ctrl-Z", motorola + "\x1A", true, "", loaded},
        // Nothing to say about a start address or a header that a chip image has no use for.
        {"S-record without header", motorola.substr(11), true, "", loaded},
        // The end record missing may mean a file cut short.
        {"Intel HEX without end record", both, true, "Warning about image.hex: line 3: no end-of-file record", loaded},
        {"S-record without end record", motorola.substr(0, motorola.size() - 11), true,
         "Warning about image.hex: line 4: no end record (S7, S8 or S9): the file may have been cut short", loaded},
        // Sixteen bytes at 0xFFFFFFF8: the eight past 4 GiB lie there too, not at the chip's start.
        {"record running past 4 GiB", ":02000004FFFFFC\n:10FFF800000102030405060708090A0B0C0D0E0F81\n" +
             std::string(kEndRecord), true,
         "16 bytes of image.hex lie at or past the end of the chip (32 bytes) and were not loaded.", untouched},
        {"one byte past the chip", ":01002000AA35\n" + std::string(kEndRecord), true,
         "1 byte of image.hex lies at or past the end of the chip (32 bytes) and was not loaded.", untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> image(32, kUntouched);
        const BufferFileResult result = LoadHexText(c.content, "image.hex", image);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.message, c.ok ? c.message : "Cannot load file image.hex: " + c.message);
        EXPECT_TRUE(image == c.image);
    }
}

// A byte gone wrong anywhere in a good file (a record's digit, its ':', a line end) must not leave a chip
// image with bytes missing or moved under a successful LOAD: each such file is refused or gives the image
// of the good one. Every record's bytes are under its checksum, so no single byte can move data unseen.
TEST_F(HexFileTest, EverySingleByteMutationIsRefusedOrGivesTheSameImage) {
    const std::string good = ":020000040000FA\n" + std::string(kFirstRecord) + kSecondRecord + ":02003000ABCD56\n" + kEndRecord;
    std::vector<std::uint8_t> expected(64, kUntouched);
    ASSERT_TRUE(LoadHexText(good, "good.hex", expected).ok);
    const std::string replacements = "0123456789ABCDEFabcdef:;S \t\r\n\x1Ax";
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (const char replacement : replacements) {
            if (replacement == good[at]) continue;
            std::string mutated = good;
            mutated[at] = replacement;
            std::vector<std::uint8_t> image(64, kUntouched);
            const BufferFileResult result = LoadHexText(mutated, "image.hex", image);
            if (result.ok) {
                EXPECT_TRUE(image == expected) << "byte " << at << " as '" << replacement << "' loads another image:\n"
                                               << mutated;
            } else {
                EXPECT_TRUE(image == std::vector<std::uint8_t>(64, kUntouched));
            }
        }
    }
}

}  // namespace
}  // namespace programmer
