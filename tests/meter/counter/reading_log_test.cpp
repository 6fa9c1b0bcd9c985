// Project
#include "common/atomic_file.h"
#include "counter/reading_log.h"
#include "support/child_run.h"
#include "support/temp_folder.h"

// GoogleTest
#include <gtest/gtest.h>

// system
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Standard
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

namespace counter {
namespace {

using namespace std::chrono;

// 2026-12-15 16:05:03.120 UTC.
const system_clock::time_point kTime = sys_days(year(2026) / December / 15) + hours(16) + minutes(5) +
                                       seconds(3) + milliseconds(120);

TEST(ReadingLogTest, TimesAreIsoWithTheOffsetFromUtc) {
    const struct {
        int offsetSeconds;
        const char* text;
    } cases[] = {
        {0, "2026-12-15T16:05:03.120+00:00"},
        {3600, "2026-12-15T17:05:03.120+01:00"},
        {-(9 * 3600 + 30 * 60), "2026-12-15T06:35:03.120-09:30"},
        {8 * 3600, "2026-12-16T00:05:03.120+08:00"},  // past midnight there
    };
    for (const auto& c : cases) EXPECT_EQ(IsoTime(kTime, c.offsetSeconds), c.text) << c.offsetSeconds;
}

TEST(ReadingLogTest, ALineNamesTheGateAndInputTheReadingWasMeasuredWith) {
    EXPECT_EQ(FormatLogLine({kTime, 12345, {0, 0}}, 0), "2026-12-15T16:05:03.120+00:00,10,1,12345,1234.5\n");
    EXPECT_EQ(FormatLogLine({kTime, 12345, {2, 1}}, 0), "2026-12-15T16:05:03.120+00:00,0.1,10,12345,1234500\n");
    // A hand-edited gate gives no frequency.
    EXPECT_EQ(FormatLogLine({kTime, 7, {9, 0}}, 0), "2026-12-15T16:05:03.120+00:00,,1,7,\n");
    // Over range: the full-scale count is kept, the frequency is missing.
    EXPECT_EQ(FormatLogLine({kTime, 16777215, {0, 0}}, 0), "2026-12-15T16:05:03.120+00:00,10,1,16777215,\n");
    // A pause: the time it began, every value empty, as many columns as the others.
    EXPECT_EQ(FormatPauseLine(kTime, 3600), "2026-12-15T17:05:03.120+01:00,,,,\n");
}

std::string Contents(const std::filesystem::path& path) { return fileio::ReadWholeFile(path).value_or("<unreadable>"); }

TEST(ReadingLogTest, ThreeReadingsMakeTheColumnLineAndThreeLines) {
    const testsupport::TempFolder folder;
    const auto path = folder / "counter.csv";
    CReadingLog log;
    ASSERT_FALSE(log.Open(path));
    for (std::uint32_t count : {1000u, 1001u, 999u}) ASSERT_FALSE(log.Append({kTime, count, {1, 0}}));
    log.Close();

    const int offset = LocalUtcOffset(kTime);
    EXPECT_EQ(Contents(path), std::string(LOG_COLUMNS) + "\n" + FormatLogLine({kTime, 1000, {1, 0}}, offset) +
                                  FormatLogLine({kTime, 1001, {1, 0}}, offset) +
                                  FormatLogLine({kTime, 999, {1, 0}}, offset));
}

TEST(ReadingLogTest, AFileWithLinesGetsTheNewOnesAfterThem) {
    const testsupport::TempFolder folder;
    const auto path = folder / "counter.csv";
    ASSERT_FALSE(fileio::WriteFileAtomically(path, "earlier run\n"));
    CReadingLog log;
    ASSERT_FALSE(log.Open(path));
    ASSERT_FALSE(log.Append({kTime, 5, {1, 0}}));
    log.Close();
    EXPECT_EQ(Contents(path), "earlier run\n" + FormatLogLine({kTime, 5, {1, 0}}, LocalUtcOffset(kTime)));
}

TEST(ReadingLogTest, ALinkIsFollowedToItsFile) {
    const testsupport::TempFolder folder;
    std::filesystem::create_symlink("real.csv", folder / "link.csv");
    CReadingLog log;
    ASSERT_FALSE(log.Open(folder / "link.csv"));
    ASSERT_FALSE(log.Append({kTime, 5, {1, 0}}));
    log.Close();
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.csv"));
    EXPECT_NE(Contents(folder / "real.csv").find(",5,5\n"), std::string::npos);
}

std::string Outcome(const std::error_code& error) { return error ? error.message() : "opened"; }

TEST(ReadingLogTest, APipeOrAFolderIsRefusedWithoutWaiting) {
    const testsupport::TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    for (const auto& path : {folder / "pipe", folder.Path()}) {
        const testsupport::ChildOutcome outcome = testsupport::RunInChild([&] {
            CReadingLog log;
            return Outcome(log.Open(path));
        });
        ASSERT_EQ(outcome.status, testsupport::ChildOutcome::Status::Finished) << "the open blocked or crashed";
        EXPECT_EQ(outcome.text, path == folder.Path() ? std::make_error_code(std::errc::is_a_directory).message()
                                                      : make_error_code(fileio::FileError::NotRegularFile).message());
    }
}

// A full disk cut the last line (".147+00:0"). Here the disk fills in the middle of a line (the process may
// not make the file larger than a limit): the file keeps its whole lines, and the failed reading none of
// its own. Run in a child, whose file size limit ends with it.
TEST(ReadingLogTest, AFullDiskLeavesOnlyWholeLines) {
    const testsupport::TempFolder folder;
    const auto path = folder / "counter.csv";
    const testsupport::ChildOutcome outcome = testsupport::RunInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        CReadingLog log;
        if (log.Open(path)) return std::string("not opened");
        if (log.Append({kTime, 1000, {1, 0}})) return std::string("first line refused");
        const rlimit limit{static_cast<rlim_t>(std::filesystem::file_size(path) + 10), RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        return Outcome(log.Append({kTime, 1001, {1, 0}}));
    });
    ASSERT_EQ(outcome.status, testsupport::ChildOutcome::Status::Finished);
    EXPECT_EQ(outcome.text, std::make_error_code(std::errc::file_too_large).message());
    EXPECT_EQ(Contents(path), std::string(LOG_COLUMNS) + "\n" + FormatLogLine({kTime, 1000, {1, 0}}, LocalUtcOffset(kTime)));
}

// A log file deleted (or renamed, or replaced) while logging was written on into nothing. The next reading
// is refused as one whose file went away, and nothing is made in its place.
TEST(ReadingLogTest, ARemovedOrReplacedFileIsNoticed) {
    const testsupport::TempFolder folder;
    const auto path = folder / "counter.csv";
    for (const char* change : {"removed", "renamed", "replaced"}) {
        SCOPED_TRACE(change);
        CReadingLog log;
        ASSERT_FALSE(log.Open(path));
        ASSERT_FALSE(log.Append({kTime, 1000, {1, 0}}));
        const std::string what = change;
        if (what == "removed") std::filesystem::remove(path);
        if (what == "renamed") std::filesystem::rename(path, folder / "moved.csv");
        if (what == "replaced") {
            ASSERT_FALSE(fileio::WriteFileAtomically(path, "another file\n"));
        }
        EXPECT_EQ(log.Append({kTime, 1001, {1, 0}}), LogError::FileRemoved);
        EXPECT_EQ(std::filesystem::exists(path), what == "replaced");
        if (what == "replaced") {
            EXPECT_EQ(Contents(path), "another file\n");
        }
        std::filesystem::remove(path);
    }
}

// Typed in the log's file dialog, /dev/full became a new file /dev/full.csv. A name that exists is taken as
// it is (a device is then refused); only a new name without a suffix gets one.
TEST(ReadingLogTest, ASuffixGoesOnlyOnANewNameWithoutOne) {
    const testsupport::TempFolder folder;
    ASSERT_FALSE(fileio::WriteFileAtomically(folder / "readings", "earlier\n"));
    const struct Case {
        std::filesystem::path typed;
        std::filesystem::path file;
    } cases[] = {
        {"/dev/full", "/dev/full"},
        {folder / "readings", folder / "readings"},
        {folder / "new", folder / "new.csv"},
        {folder / "new.txt", folder / "new.txt"},
        {folder / "new.csv", folder / "new.csv"},
    };
    for (const Case& c : cases) EXPECT_EQ(LogFileForName(c.typed), c.file) << c.typed;
    CReadingLog log;
    EXPECT_EQ(log.Open(LogFileForName("/dev/full")), fileio::FileError::NotRegularFile);
}

// Root passes every permission check, so the open runs in a child as an unprivileged user.
TEST(ReadingLogTest, AReadOnlyFolderGivesTheSystemsReasonAndNoFile) {
    const testsupport::TempFolder folder;
    const auto path = folder / "counter.csv";
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
    const testsupport::ChildOutcome outcome = testsupport::RunInChild(
        [&] {
            CReadingLog log;
            return Outcome(log.Open(path));
        },
        testsupport::ChildIdentity::Unprivileged);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    if (outcome.status == testsupport::ChildOutcome::Status::CannotDropPrivileges) GTEST_SKIP() << "cannot drop root";
    ASSERT_EQ(outcome.status, testsupport::ChildOutcome::Status::Finished);
    EXPECT_EQ(outcome.text, std::make_error_code(std::errc::permission_denied).message());
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace counter
