/*
 * Checks the key=value file that keeps the next serial number between uses. WriteSerialState
 * stores that number together with the address, bytes, format, start and step it was counted with,
 * and ReadSerialState accepts it only when these match the spec it is given. The status tells a
 * missing file (Fresh) from a usable one (Continued), a damaged or foreign one (Refused) and one
 * the system won't read (CannotRead). That distinction matters because starting again at START
 * would give out numbers a second time. The tests work in temporary folders and compare the error
 * texts in full.
 */
#include "production/serial_state_file.h"

// Project
#include "common/atomic_file.h"
#include "support/child_run.h"
#include "support/temp_folder.h"

// Standard
#include <cstdint>
#include <string>
#include <system_error>

// System
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace production {
namespace {

namespace fs = std::filesystem;
using testsupport::ChildIdentity;
using testsupport::ChildOutcome;
using testsupport::RunInChild;

// With start 1000 and step 3 the count runs 1000, 1003, 1006 and so on. The 1042 in the file below
// belongs to it: 1000 + 14 * 3.
const SerialSpec kSerial{0x7FF0, 4, 1000, 3, SerialFormat::LittleEndian};

// A state file as a person would find it, for kSerial unless the test changes a line.
const std::string kStateFile = "address=0x7FF0\nbytes=4\nformat=le\nstart=1000\nstep=3\nnext=1042\n";

// The content is taken by value, so the shared kStateFile stays as it is. The line must occur in
// it: if find fails, replace throws std::out_of_range. Only the first occurrence is replaced, and
// the text may span several lines.
std::string ReplaceLine(std::string content, const std::string& line, const std::string& replacement) {
    return content.replace(content.find(line), line.size(), replacement);
}

TEST(SerialStateFile, StartsAtStartWithoutAFileAndCarriesOnFromWhatWasWritten) {
    testsupport::TempFolder folder;
    // The suffix is added to the whole name and does not replace .hex, so images that differ only
    // in their extension get separate state files.
    const fs::path file = DefaultSerialStatePath(folder / "image.hex");
    EXPECT_EQ(file, folder / "image.hex.serial");

    // The file does not exist yet. That is no error, and counting begins at START.
    const SerialState fresh = ReadSerialState(file, kSerial);
    EXPECT_EQ(fresh.status, SerialStateStatus::Fresh);
    EXPECT_EQ(fresh.next, kSerial.start);
    EXPECT_EQ(fresh.error, "");

    // The second number, 3000000001000, needs more than 32 bits and is more than the 4 bytes of
    // kSerial can hold. The state file must carry it unchanged all the same; whether it fits is
    // not decided here. Its write also replaces the file of the first pass.
    for (std::uint64_t next : {std::uint64_t{1003}, std::uint64_t{1000} + 3 * 1'000'000'000'000}) {
        ASSERT_EQ(WriteSerialState(file, kSerial, next), "");
        const SerialState state = ReadSerialState(file, kSerial);
        EXPECT_EQ(state.status, SerialStateStatus::Continued) << state.error;
        EXPECT_EQ(state.next, next);
    }
}

// A file edited by hand, with the same numbers in another form, comments and blank lines, counts for the
// same --serial.
TEST(SerialStateFile, ReadsTheSameNumbersInAnyFormWithCommentsAndBlankLines) {
    testsupport::TempFolder folder;
    const fs::path file = folder / "state";
    // Compared with kStateFile this has CRLF line ends, spaces around keys and values, the other
    // base for three numbers (32752 is 0x7FF0, 0x3E8 is 1000) and no newline at the end. Values
    // must therefore be compared as numbers, not as text.
    ASSERT_FALSE(fileio::WriteFileAtomically(
        file, "# kept by hand\r\n\r\n address = 32752 \r\nbytes=0x4\nformat=le\nstart=0x3E8\nstep=3\nnext=1042"));
    const SerialState state = ReadSerialState(file, kSerial);
    EXPECT_EQ(state.status, SerialStateStatus::Continued) << state.error;
    EXPECT_EQ(state.next, 1042u);
}

TEST(SerialStateFile, RefusesAFileCountedForAnotherSerialNamingEveryDifference) {
    testsupport::TempFolder folder;
    const fs::path file = folder / "state";
    const std::string start = "The serial-number state file " + file.string() + " was counted for another --serial: ";
    const std::string end = ". Remove it to count from 1000 again, or name another file with --serial-state.";
    // The last row changes three of the values at once. They must be listed in the order of the
    // file, joined by semicolons, with the equal ones left out.
    const struct Case {
        std::string line;
        std::string replacement;
        std::string differences;
    } cases[] = {
        {"address=0x7FF0", "address=0x7FF4", "address 0x7FF4 in the file, 0x7FF0 now"},
        {"bytes=4", "bytes=2", "bytes 2 in the file, 4 now"},
        {"format=le", "format=ascii", "format ascii in the file, le now"},
        {"start=1000", "start=1", "start 1 in the file, 1000 now"},
        {"address=0x7FF0\nbytes=4\nformat=le\nstart=1000\nstep=3",
         "address=0\nbytes=4\nformat=be\nstart=1000\nstep=1",
         "address 0 in the file, 0x7FF0 now; format be in the file, le now; step 1 in the file, 3 now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        // Each row starts again from the intact kStateFile, so the changes don't add up from row
        // to row.
        ASSERT_FALSE(fileio::WriteFileAtomically(file, ReplaceLine(kStateFile, c.line, c.replacement)));
        const SerialState state = ReadSerialState(file, kSerial);
        EXPECT_EQ(state.status, SerialStateStatus::Refused);
        EXPECT_EQ(state.error, start + c.differences + end);
    }
}

TEST(SerialStateFile, RefusesADamagedFileSayingWhatIsWrong) {
    testsupport::TempFolder folder;
    const fs::path file = folder / "state";
    const struct Case {
        std::string content;
        std::string why;
    } cases[] = {
        {"", "it has no address= line"},
        {ReplaceLine(kStateFile, "next=1042\n", ""), "it has no next= line"},
        {ReplaceLine(kStateFile, "step=3", "step 3"), "line 5 is not key=value"},
        {ReplaceLine(kStateFile, "step=3", "stride=3"), "line 5 has the unknown key \"stride\""},
        {kStateFile + "next=1045\n", "line 7 gives next a second time"},
        {ReplaceLine(kStateFile, "next=1042", "next=10z2"), "next=10z2 is not a number"},
        {ReplaceLine(kStateFile, "next=1042", "next="), "next= is not a number"},
        {ReplaceLine(kStateFile, "format=le", "format=LE"), "format=LE is not le, be or ascii"},
        // A next number off the steps of --serial, or before its start, was not counted by it.
        {ReplaceLine(kStateFile, "next=1042", "next=1043"), "next=1043 is not start plus a whole number of steps"},
        {ReplaceLine(kStateFile, "next=1042", "next=999"), "next=999 is not start plus a whole number of steps"},
        {kStateFile + std::string(5000, '#'), "it is larger than 4096 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_FALSE(fileio::WriteFileAtomically(file, c.content));
        const SerialState state = ReadSerialState(file, kSerial);
        EXPECT_EQ(state.status, SerialStateStatus::Refused);
        EXPECT_EQ(state.error, "The serial-number state file " + file.string() + " is damaged: " + c.why +
                                   ". Remove it to count from 1000 again, or name another file with --serial-state.");
    }
}

TEST(SerialStateFile, AFileTheSystemRefusesIsReportedNotTakenAsMissing) {
    testsupport::TempFolder folder;
    // A folder stands in for a file that exists but can't be read. Taking this as Fresh would
    // start the count over.
    const SerialState state = ReadSerialState(folder.Path(), kSerial);
    EXPECT_EQ(state.status, SerialStateStatus::CannotRead);
    EXPECT_EQ(state.error, "Cannot read file " + folder.Path().string() + ": " +
                               std::make_error_code(std::errc::is_a_directory).message());
}

// Root passes every permission check, so the write runs in a child as an unprivileged user.
TEST(SerialStateFile, AWriteTheFolderRefusesNamesTheFileAndTheReasonAndKeepsTheOldFile) {
    testsupport::TempFolder folder;
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    const fs::path file = locked / "state";
    // The old file has to be written while the folder still allows it; it holds the number looked
    // for at the end.
    ASSERT_EQ(WriteSerialState(file, kSerial, 1003), "");
    // Both locks are needed: the read-only file refuses a write in place, and the read-only folder
    // refuses a new file beside it.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

    const ChildOutcome outcome =
        RunInChild([&] { return WriteSerialState(file, kSerial, 1006); }, ChildIdentity::Unprivileged);
    // Unlocked before the checks that may leave the test early; otherwise the temporary folder
    // could not be emptied by an ordinary user.
    ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
    if (outcome.status == ChildOutcome::Status::CannotDropPrivileges)
        GTEST_SKIP() << "running as root, and root cannot become an unprivileged user here";
    ASSERT_EQ(outcome.status, ChildOutcome::Status::Finished);
    EXPECT_EQ(outcome.text, "Cannot write file " + file.string() + ": " +
                                std::make_error_code(std::errc::permission_denied).message());
    // 1003 and not 1006: the failed write left the earlier state complete and readable.
    EXPECT_EQ(ReadSerialState(file, kSerial).next, 1003u);
}

}  // namespace
}  // namespace production
