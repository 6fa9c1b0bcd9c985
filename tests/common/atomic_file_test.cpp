#include "common/atomic_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    testsupport::TempFolder m_temp;
    const fs::path& m_folder = m_temp.Path();
};

TEST_F(AtomicFileTest, CreatesReplacesAndKeepsPermissions) {
    const fs::path file = m_folder / "data.bin";
    ASSERT_FALSE(fileio::WriteFileAtomically(file, std::string("a\0b", 3)));
    EXPECT_EQ(fileio::ReadWholeFile(file), std::string("a\0b", 3));

    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_FALSE(fileio::WriteFileAtomically(file, "second"));
    EXPECT_EQ(fileio::ReadWholeFile(file), "second");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Nothing but the target is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, MissingFileAndMissingFolderAreErrors) {
    std::error_code error;
    EXPECT_FALSE(fileio::ReadWholeFile(m_folder / "none", &error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(fileio::WriteFileAtomically(m_folder / "none" / "file", "x"), std::errc::no_such_file_or_directory);
}

TEST_F(AtomicFileTest, CrashBeforeRenameLeavesOldContent) {
    const fs::path file = m_folder / "settings.ini";
    ASSERT_FALSE(fileio::WriteFileAtomically(file, "old"));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT((void)fileio::WriteFileAtomically(file, "new content", [] { ::_exit(7); }),
                ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(fileio::ReadWholeFile(file), "old");
}

}  // namespace
