// Project
#include "common/atomic_file.h"
#include "counter/reading_log.h"
#include "support/child_run.h"
#include "support/temp_folder.h"

// GoogleTest
#include <gtest/gtest.h>

// system
#include <sys/stat.h>
#include <unistd.h>

// Standard
#include <chrono>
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
