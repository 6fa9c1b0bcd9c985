#include "programmer/buffer_file.h"

// Project
#include "common/atomic_file.h"
#include "support/child_run.h"
#include "support/temp_folder.h"

// Standard
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

// System
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace programmer {
namespace {

namespace fs = std::filesystem;
using testsupport::ChildIdentity;
using testsupport::ChildOutcome;
using testsupport::RunInChild;

constexpr std::uint8_t kUntouched = 0xEE;
constexpr std::size_t kGuardSize = 4096;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

TEST(IsBinaryFileName, ExactlyBinOrBINAfterTheLastDotOfTheName) {
    const struct Case {
        const char* name;
        bool binary;
    } cases[] = {
        {"image.bin", true},   {"image.BIN", true},   {"/home/user/image.bin", true},
        {".bin", true},        // the text after the dot is "bin", though the name is also a hidden file's
        {"image.Bin", false},  {"image.bIN", false},  {"image", false},
        {"image.hex", false},  {"image.bin.hex", false}, {"image.hex.bin", true},
        {"dir.bin/image", false}, {"dir.bin/", false}, {"image.", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBinaryFileName(c.name), c.binary) << c.name;
}

TEST(BinaryBufferFile, LoadReplacesAtMostTheImageFromOffsetZero) {
    testsupport::TempFolder folder;
    const fs::path file = folder / "image.bin";
    const struct Case {
        std::size_t fileSize;
        std::size_t imageSize;
        std::string message;  // what the user is told besides
    } cases[] = {
        {100, 128, file.string() + " holds 100 bytes, fewer than the chip's 128: addresses 0064 to 007F of the image "
                                   "kept their bytes."},
        {4096, 128, "3968 bytes of " + file.string() + " lie past the end of the chip (128 bytes) and were not loaded."},
        {129, 128, "1 byte of " + file.string() + " lie past the end of the chip (128 bytes) and were not loaded."},
        {128, 128, ""},
        {0, 16, file.string() + " holds 0 bytes, fewer than the chip's 16: addresses 0000 to 000F of the image kept "
                                "their bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileSize) + " bytes into " + std::to_string(c.imageSize));
        const std::string content = Pattern(c.fileSize);
        ASSERT_FALSE(fileio::WriteFileAtomically(file, content));
        // The image is the start of a larger block, whose rest must stay as it was.
        std::vector<std::uint8_t> block(c.imageSize + kGuardSize, kUntouched);

        const BufferFileResult result = LoadBufferFile(file, std::span(block).first(c.imageSize));
        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.message, c.message);
        for (std::size_t i = 0; i < block.size(); ++i) {
            const bool fromFile = i < c.fileSize && i < c.imageSize;
            ASSERT_EQ(block[i], fromFile ? static_cast<std::uint8_t>(content[i]) : kUntouched) << "at " << i;
        }
    }
}

// An Intel HEX data record of `count` bytes 0xA5 at `address`.
std::string DataRecord(std::uint16_t address, std::uint8_t count) {
    std::uint8_t sum = static_cast<std::uint8_t>(count + (address >> 8) + (address & 0xFF));
    char text[16];
    std::string record = ":";
    std::snprintf(text, sizeof text, "%02X%04X00", count, address);
    record += text;
    for (std::uint8_t i = 0; i < count; ++i) {
        record += "A5";
        sum = static_cast<std::uint8_t>(sum + 0xA5);
    }
    std::snprintf(text, sizeof text, "%02X\n", static_cast<std::uint8_t>(0x100 - sum));
    return record + text;
}

// A hex file that covers part of the chip says, as a short binary file does, which addresses kept their
// bytes: a WRITE after it would send them along with the file's.
TEST(HexBufferFile, LoadOfPartOfTheChipNamesTheAddressesThatKeptTheirBytes) {
    testsupport::TempFolder folder;
    const fs::path file = folder / "image.hex";
    const std::string name = file.string();
    const std::string end = ":00000001FF\n";
    std::string everyOther;
    for (std::uint16_t at = 0; at < 256; at += 32) everyOther += DataRecord(at, 16);
    std::string allButLast;
    for (std::uint16_t at = 0; at < 240; at += 16) allButLast += DataRecord(at, 16);
    allButLast += DataRecord(240, 15);
    const struct Case {
        const char* what;
        std::string content;
        std::string message;
    } cases[] = {
        {"16 bytes at 0x20", DataRecord(0x20, 16) + end,
         name + " gives 16 of the chip's 256 bytes: addresses 0000 to 001F and 0030 to 00FF of the image kept their "
                "bytes."},
        {"all but the last byte", allButLast + end,
         name + " gives 255 of the chip's 256 bytes: address 00FF of the image kept its byte."},
        {"every other record", everyOther + end,
         name + " gives 128 of the chip's 256 bytes: addresses 0010 to 001F, 0030 to 003F, 0050 to 005F and 5 more "
                "stretches of the image kept their bytes."},
        {"the end record alone", end,
         name + " gives none of the chip's 256 bytes: addresses 0000 to 00FF of the image kept their bytes."},
        {"running past the chip", DataRecord(0xF8, 16) + end,
         name + " gives 8 of the chip's 256 bytes: addresses 0000 to 00F7 of the image kept their bytes.\n8 bytes of " +
             name + " lie at or past the end of the chip (256 bytes) and were not loaded."},
        {"the whole chip", everyOther + DataRecord(0x10, 16) + DataRecord(0x30, 16) + DataRecord(0x50, 16) +
                               DataRecord(0x70, 16) + DataRecord(0x90, 16) + DataRecord(0xB0, 16) +
                               DataRecord(0xD0, 16) + DataRecord(0xF0, 16) + end,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(fileio::WriteFileAtomically(file, c.content));
        std::vector<std::uint8_t> image(256, kUntouched);
        const BufferFileResult result = LoadBufferFile(file, image);
        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.message, c.message);
    }
}

// meter-cli fills the chip with blank bytes before it loads: what the file leaves out is written, expected
// or summed as FF, and the message must say so rather than that the image kept its bytes.
TEST(BufferFile, BytesAFileLeavesOutAreToldAsTheCallerUsesThem) {
    testsupport::TempFolder folder;
    const fs::path hex = folder / "part.hex";
    const fs::path bin = folder / "short.bin";
    ASSERT_FALSE(fileio::WriteFileAtomically(hex, DataRecord(0x20, 16) + ":00000001FF\n"));
    ASSERT_FALSE(fileio::WriteFileAtomically(bin, std::string(255, 'x')));
    const struct Case {
        EUncoveredBytes uncovered;
        const fs::path& file;
        std::string ending;
    } cases[] = {
        {EUncoveredBytes::WrittenBlank, hex, "addresses 0000 to 001F and 0030 to 00FF are written as FF."},
        {EUncoveredBytes::ExpectedBlank, hex, "addresses 0000 to 001F and 0030 to 00FF are expected to hold FF."},
        {EUncoveredBytes::SummedBlank, bin, "address 00FF is summed as FF, as write sends it."},
        {EUncoveredBytes::WrittenBlank, bin, "address 00FF is written as FF."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        std::vector<std::uint8_t> image(256, 0xFF);
        const BufferFileResult result = LoadBufferFile(c.file, image, c.uncovered);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_TRUE(result.message.ends_with(": " + c.ending)) << result.message;
    }
}

TEST(BinaryBufferFile, SaveWritesExactlyTheImageOverALongerFile) {
    testsupport::TempFolder folder;
    const fs::path file = folder / "image.BIN";
    ASSERT_FALSE(fileio::WriteFileAtomically(file, Pattern(4096)));
    std::vector<std::uint8_t> image(256);
    std::iota(image.begin(), image.end(), std::uint8_t{0});

    const BufferFileResult result = SaveBufferFile(file, image);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(fileio::ReadWholeFile(file), std::string(image.begin(), image.end()));
}

// No chip selected: nothing is read, so even a missing file is no error; a save still makes its file.
TEST(BufferFile, EmptyImageReadsNothingAndSavesAnEmptyImage) {
    testsupport::TempFolder folder;
    std::vector<std::uint8_t> none;
    for (const char* name : {"missing.bin", "missing.hex"}) {
        const BufferFileResult loaded = LoadBufferFile(folder / name, none);
        EXPECT_TRUE(loaded.ok) << loaded.message;
    }
    ASSERT_TRUE(SaveBufferFile(folder / "empty.bin", none).ok);
    EXPECT_EQ(fileio::ReadWholeFile(folder / "empty.bin"), "");
    ASSERT_TRUE(SaveBufferFile(folder / "empty.hex", none).ok);
    EXPECT_EQ(fileio::ReadWholeFile(folder / "empty.hex"), ":00000001FF\n");
}

TEST(BufferFile, UnreadableFileNamesItselfAndTheReasonAndLeavesTheImage) {
    testsupport::TempFolder folder;
    fs::create_directory(folder / "folder.bin");
    const struct Case {
        fs::path file;
        std::error_code reason;
    } cases[] = {
        {folder / "missing.bin", std::make_error_code(std::errc::no_such_file_or_directory)},
        {folder / "missing.hex", std::make_error_code(std::errc::no_such_file_or_directory)},
        {folder / "folder.bin", std::make_error_code(std::errc::is_a_directory)},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image(16, kUntouched);
        const BufferFileResult result = LoadBufferFile(c.file, image);
        EXPECT_FALSE(result.ok) << c.file;
        EXPECT_EQ(result.message, "Cannot read file " + c.file.string() + ": " + c.reason.message());
        EXPECT_EQ(image, std::vector<std::uint8_t>(16, kUntouched));
    }
}

// A huge file chosen by mistake is refused before a byte of it is read, as is a firmware file of that size.
// The file is sparse: it takes no disk space.
TEST(BufferFile, AFileLargerThanTheLimitIsRefusedUnread) {
    testsupport::TempFolder folder;
    for (const char* name : {"huge.bin", "huge.hex"}) {
        SCOPED_TRACE(name);
        const fs::path file = folder / name;
        ASSERT_FALSE(fileio::WriteFileAtomically(file, ":00000001FF\n"));
        fs::resize_file(file, std::uintmax_t{2} << 30);
        std::vector<std::uint8_t> image(16, kUntouched);
        const BufferFileResult result = LoadBufferFile(file, image);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "Cannot read file " + file.string() +
                                      ": it is larger than 4 MiB, far more than any chip or firmware takes, and was "
                                      "not read.");
        EXPECT_EQ(image, std::vector<std::uint8_t>(16, kUntouched));
    }
    // Just within the limit is read.
    const fs::path file = folder / "within.bin";
    ASSERT_FALSE(fileio::WriteFileAtomically(file, ""));
    fs::resize_file(file, LARGEST_FILE_READ);
    std::vector<std::uint8_t> image(16, kUntouched);
    EXPECT_TRUE(LoadBufferFile(file, image).ok);
    EXPECT_EQ(image, std::vector<std::uint8_t>(16, 0));
}

// Opening a named pipe waits for its other end; LOAD and SAVE must refuse it at once. Each runs in a
// child that is killed after a while, so that a regression fails here instead of hanging the suite.
TEST(BufferFile, NamedPipeIsRefusedWithoutWaiting) {
    testsupport::TempFolder folder;
    const std::string notRegular = std::error_code(fileio::FileError::NotRegularFile).message();
    for (const char* name : {"pipe.bin", "pipe.hex"}) {
        SCOPED_TRACE(name);
        const fs::path pipe = folder / name;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
        const ChildOutcome outcome = RunInChild(
            [&] {
                std::vector<std::uint8_t> image(16);
                return LoadBufferFile(pipe, image).message + "|" + SaveBufferFile(pipe, image).message;
            },
            ChildIdentity::Same, std::chrono::seconds(2));
        ASSERT_EQ(outcome.status, ChildOutcome::Status::Finished) << "blocked or crashed";
        EXPECT_EQ(outcome.text, "Cannot read file " + pipe.string() + ": " + notRegular + "|Cannot write file " +
                                    pipe.string() + ": " + notRegular);
    }
}

// The folder refuses the temporary file and the old file refuses a write in place: the save fails with
// the system's reason and the old file stays whole. Root passes every permission check, so the save runs
// in a child as an unprivileged user.
TEST(BufferFile, FailedSaveNamesTheReasonAndKeepsTheOldFile) {
    testsupport::TempFolder folder;
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    for (const char* name : {"old.bin", "old.hex"}) {
        SCOPED_TRACE(name);
        const fs::path file = locked / name;
        ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
        ASSERT_FALSE(fileio::WriteFileAtomically(file, "old content"));
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

        const ChildOutcome outcome = RunInChild(
            [&] {
                const BufferFileResult result = SaveBufferFile(file, std::vector<std::uint8_t>(256, 0x55));
                return (result.ok ? "saved: " : "failed: ") + result.message;
            },
            ChildIdentity::Unprivileged);
        ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
        if (outcome.status == ChildOutcome::Status::CannotDropPrivileges)
            GTEST_SKIP() << "running as root, and root cannot become an unprivileged user here; root itself "
                            "passes every permission check, so a folder cannot refuse it";
        ASSERT_EQ(outcome.status, ChildOutcome::Status::Finished);
        EXPECT_EQ(outcome.text, "failed: Cannot write file " + file.string() + ": " +
                                    std::make_error_code(std::errc::permission_denied).message());
        EXPECT_EQ(fileio::ReadWholeFile(file), "old content");
    }
}

}  // namespace
}  // namespace programmer
