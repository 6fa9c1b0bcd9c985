/*
 * Checks reading a firmware file from disk, from opening it to the bytes that would be sent. A
 * file that passes comes back byte for byte; one that fails gives no bytes and a message naming
 * its path. Refusals arise at different stages: the file cannot be opened, is not a regular file,
 * is too large, is empty, or its content fails the Intel HEX check. The tests use real files in a
 * temporary folder, because size and file kind matter as much as content.
 */
#include "programmer/firmware_file.h"

// Project
#include "common/atomic_file.h"
#include "support/child_run.h"
#include "support/temp_folder.h"

// Standard
#include <string>

// System
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace programmer {
namespace {

using testsupport::ChildIdentity;
using testsupport::ChildOutcome;

TEST(ReadFirmwareFile, WholeFileAsItIs) {
    testsupport::TempFolder folder;
    // Carriage returns, line feeds, lower-case digits and blank lines after the end stay: the instrument's
    // loader gets the file's own bytes.
    const std::string content = ":020000040000fa\r\n:00000001FF\r\n\n\r\n";
    // WriteFileAtomically returns an error that is false on success, hence ASSERT_FALSE.
    ASSERT_FALSE(fileio::WriteFileAtomically(folder / "firmware.hex", content));
    const FirmwareFile firmware = ReadFirmwareFile(folder / "firmware.hex");
    EXPECT_TRUE(firmware.ok) << firmware.message;
    EXPECT_EQ(std::string(firmware.bytes.begin(), firmware.bytes.end()), content);
}

TEST(ReadFirmwareFile, EmptyUnreadableOrBrokenFileIsRefusedWithItsName) {
    testsupport::TempFolder folder;
    ASSERT_FALSE(fileio::WriteFileAtomically(folder / "empty.hex", ""));
    ASSERT_FALSE(fileio::WriteFileAtomically(folder / "broken.hex", ":020000040000FA\r\n"));
    ASSERT_FALSE(fileio::WriteFileAtomically(folder / "huge.hex", ":00000001FF\r\n"));
    // Extends the file to 2 GiB, far past the 4 MiB limit. The shift needs the wide type, as 2 <<
    // 30 does not fit a 32-bit int.
    std::filesystem::resize_file(folder / "huge.hex", std::uintmax_t{2} << 30);
    const std::string missing = (folder / "missing.hex").string();
    const struct Case {
        const char* name;
        std::string message;
    } cases[] = {
        {"empty.hex", "The firmware file " + (folder / "empty.hex").string() + " is empty: there is nothing to send."},
        {"broken.hex", "The firmware file " + (folder / "broken.hex").string() +
                           " is not Intel HEX that the instrument can take: line 2: the end record (:00000001FF) is "
                           "missing. Nothing was sent."},
        {"missing.hex",
         "Cannot read file " + missing + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message()},
        {"huge.hex", "Cannot read file " + (folder / "huge.hex").string() +
                         ": it is larger than 4 MiB, far more than any chip or firmware takes, and was not read."},
    };
    for (const Case& c : cases) {
        const FirmwareFile firmware = ReadFirmwareFile(folder / c.name);
        EXPECT_FALSE(firmware.ok) << c.name;
        // A refused file must hand over no bytes, not even those read before the fault was found.
        EXPECT_TRUE(firmware.bytes.empty()) << c.name;
        EXPECT_EQ(firmware.message, c.message);
    }
}

// Opening a named pipe waits for its other end: the read runs in a child that is killed after a while, so
// that a regression fails here instead of hanging the suite.
TEST(ReadFirmwareFile, NamedPipeIsRefusedWithoutWaiting) {
    testsupport::TempFolder folder;
    const std::filesystem::path pipe = folder / "firmware.hex";
    // Nothing ever opens the pipe for writing, so a plain blocking open for reading would wait
    // forever.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const ChildOutcome outcome = testsupport::RunInChild(
        [&] {
            const FirmwareFile firmware = ReadFirmwareFile(pipe);
            // The child's result comes back as text, so the prefix carries the ok flag along with
            // the message.
            return (firmware.ok ? "read: " : "refused: ") + firmware.message;
        },
        ChildIdentity::Same, std::chrono::seconds(2));
    // A child killed after the two seconds does not count as Finished, so a blocked read fails
    // here, before its text is compared.
    ASSERT_EQ(outcome.status, ChildOutcome::Status::Finished) << "blocked or crashed";
    EXPECT_EQ(outcome.text, "refused: Cannot read file " + pipe.string() + ": " +
                                std::error_code(fileio::FileError::NotRegularFile).message());
}

}  // namespace
}  // namespace programmer
