/*
 * Checks which paths can be opened as regular files, within a size limit, and that a refused path
 * does not leave the caller waiting. Each row of the table is opened in a child process, which
 * describes the result as text; the parent first makes sure the child finished and then compares
 * that text. The rows share one temporary folder and run in order, since the last one creates a
 * file that an earlier one expects to be missing.
 */
#include "common/file_access.h"
#include "support/child_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::ChildOutcome;
using testsupport::RunInChild;

// What an open came to, told from a child so that an open that waits ends as a timed-out child.
std::string OpenOutcome(const fs::path& path, int flags, std::uintmax_t maxBytes) {
    fileio::RegularFile file;
    if (const std::error_code error = fileio::OpenRegularFile(path, flags, file, maxBytes)) return error.message();
    // O_NONBLOCK stays on a descriptor after the open, so the outcome records whether later reads
    // and writes would be ordinary blocking ones.
    const bool blocking = (::fcntl(file.fd, F_GETFL) & O_NONBLOCK) == 0;
    ::close(file.fd);
    return "opened, " + std::to_string(file.size) + " bytes, " + (blocking ? "blocking" : "not blocking");
}

TEST(FileAccessTest, OnlyARegularFileWithinItsLimitIsOpenedAndNothingElseWaits) {
    const testsupport::TempFolder folder;
    const fs::path text = folder / "text.csv";
    std::ofstream(text) << "abc";
    const fs::path pipe = folder / "pipe.csv";
    // Nobody opens the other end, so a plain blocking open of this pipe, for reading or for
    // writing, would wait without end.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path device = folder / "device.csv";
    fs::create_symlink("/dev/null", device);

    const std::string notRegular = make_error_code(fileio::FileError::NotRegularFile).message();
    const std::string tooLarge = make_error_code(fileio::FileError::TooLarge).message();
    const std::string isFolder = std::make_error_code(std::errc::is_a_directory).message();
    const std::string missing = std::make_error_code(std::errc::no_such_file_or_directory).message();
    constexpr int APPEND = O_WRONLY | O_APPEND | O_CREAT;
    const struct Case {
        fs::path path;
        int flags;
        // The limit is inclusive: the 3-byte file opens with a limit of 3 and is refused with 2.
        std::uintmax_t maxBytes;
        std::string outcome;
    } cases[] = {
        {text, O_RDONLY, 3, "opened, 3 bytes, blocking"},
        {text, APPEND, fileio::kNoSizeLimit, "opened, 3 bytes, blocking"},
        {text, O_RDONLY, 2, tooLarge},
        {pipe, O_RDONLY, fileio::kNoSizeLimit, notRegular},
        {pipe, APPEND, fileio::kNoSizeLimit, notRegular},
        {device, O_RDONLY, fileio::kNoSizeLimit, notRegular},
        {folder.Path(), O_RDONLY, fileio::kNoSizeLimit, isFolder},
        {folder / "new.csv", O_RDONLY, fileio::kNoSizeLimit, missing},
        {folder / "new.csv", APPEND, 0, "opened, 0 bytes, blocking"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string() + " flags " + std::to_string(c.flags) + " limit " +
                     std::to_string(c.maxBytes));
        const ChildOutcome outcome = RunInChild([&] { return OpenOutcome(c.path, c.flags, c.maxBytes); });
        // Stops the test here, because the text means something only when the child ran to its
        // end.
        ASSERT_EQ(outcome.status, ChildOutcome::Status::Finished) << "the open waited or crashed";
        EXPECT_EQ(outcome.text, c.outcome);
    }
    // The append rows must not have replaced the pipe with a regular file.
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

}  // namespace
