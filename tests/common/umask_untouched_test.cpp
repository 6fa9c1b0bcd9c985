// Its own program, because it replaces the C library's umask to see every call of it.
//
// The umask is one setting of the whole process. Setting it to learn it, even for a moment, changes the
// permissions of files that other threads create in that moment (the receive thread, a dialog saving a
// file), so a write must leave it alone and still give a new file 0666 less the umask.

#include "common/atomic_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace {

std::atomic<int> g_umaskCalls{0};

mode_t SetUmaskUnseen(mode_t mask) { return static_cast<mode_t>(::syscall(SYS_umask, mask)); }

}  // namespace

extern "C" mode_t umask(mode_t mask) noexcept {
    ++g_umaskCalls;
    return SetUmaskUnseen(mask);
}

namespace {

TEST(AtomicFileUmask, NewFileGetsTheUmaskWithoutTheUmaskBeingSet) {
    testsupport::TempFolder folder;
    const mode_t original = SetUmaskUnseen(022);
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{002}, mode_t{0}}) {
        SetUmaskUnseen(mask);
        const std::filesystem::path file = folder / ("new-" + std::to_string(mask));
        g_umaskCalls = 0;
        ASSERT_FALSE(fileio::WriteFileAtomically(file, "content"));
        EXPECT_EQ(g_umaskCalls.load(), 0) << "the process-wide umask was set during the write";
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask) << "umask " << std::oct << mask;
    }
    SetUmaskUnseen(original);
}

}  // namespace
