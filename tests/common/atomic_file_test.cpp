#include "common/atomic_file.h"
#include "support/child_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ChildIdentity;
using testsupport::ChildOutcome;
using testsupport::RunInChild;

class AtomicFileTest : public ::testing::Test {
protected:
    testsupport::TempFolder m_temp;
    const fs::path& m_folder = m_temp.Path();

    void Write(const fs::path& file, const std::string& content) const {
        ASSERT_FALSE(fileio::WriteFileAtomically(file, content));
    }
    [[nodiscard]] static mode_t Mode(const fs::path& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    [[nodiscard]] static ino_t Inode(const fs::path& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    [[nodiscard]] long EntryCount(const fs::path& folder) const {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    }
};

std::string Outcome(const std::error_code& error) { return error ? error.message() : "written"; }

TEST_F(AtomicFileTest, CreatesReplacesAndKeepsPermissions) {
    const fs::path file = m_folder / "data.bin";
    ASSERT_FALSE(fileio::WriteFileAtomically(file, std::string("a\0b", 3)));
    EXPECT_EQ(fileio::ReadWholeFile(file), std::string("a\0b", 3));

    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_FALSE(fileio::WriteFileAtomically(file, "second"));
    EXPECT_EQ(fileio::ReadWholeFile(file), "second");
    EXPECT_EQ(Mode(file), 0640u);
    // Nothing but the target is left behind.
    EXPECT_EQ(EntryCount(m_folder), 1);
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

// A save killed before its rename leaves its temporary file; the next save of that file removes it, so
// that a program killed now and then does not fill its folder, and leaves other files' ones alone.
TEST_F(AtomicFileTest, NextSaveRemovesTemporariesThatAKilledSaveLeft) {
    const fs::path file = m_folder / "settings.ini";
    const fs::path other = m_folder / "other.ini";
    Write(file, "old");
    Write(other, "old");
    for (const fs::path& killed : {file, file, other}) {
        const ChildOutcome outcome =
            RunInChild([&] { return Outcome(fileio::WriteFileAtomically(killed, "new", [] { ::_exit(0); })); });
        ASSERT_EQ(outcome.status, ChildOutcome::Status::Finished);
    }
    EXPECT_EQ(EntryCount(m_folder), 5);
    EXPECT_EQ(fileio::ReadWholeFile(file), "old");

    Write(file, "saved");
    EXPECT_EQ(fileio::ReadWholeFile(file), "saved");
    EXPECT_EQ(EntryCount(m_folder), 3);  // the two files and the other file's temporary
}

// Two saves of one file at once (two running programs): the one that finishes first must not take the
// other's temporary file for abandoned, or the other's rename finds nothing to rename.
TEST_F(AtomicFileTest, SaveThatFinishesFirstLeavesARunningSaveAlone) {
    const fs::path file = m_folder / "settings.ini";
    Write(file, "old");
    std::error_code inner;
    const std::error_code outer =
        fileio::WriteFileAtomically(file, "outer", [&] { inner = fileio::WriteFileAtomically(file, "inner"); });
    EXPECT_FALSE(inner);
    EXPECT_FALSE(outer) << outer.message();
    EXPECT_EQ(fileio::ReadWholeFile(file), "outer");
    EXPECT_EQ(EntryCount(m_folder), 1);
}

// A settings file or catalogue kept elsewhere and linked into the program's folder: the write reaches the
// file at the end of the chain, and every link stays a link to it.
TEST_F(AtomicFileTest, WritesThroughSymbolicLinksToTheirTarget) {
    const fs::path shared = m_folder / "shared";
    fs::create_directory(shared);
    const fs::path program = m_folder / "program";
    fs::create_directory(program);
    const struct Case {
        const char* name;
        std::vector<std::pair<fs::path, fs::path>> links;  // link and what it holds; the first is written
        fs::path target;                                    // the file that must change
        bool targetExists;
    } cases[] = {
        {"absolute link", {{program / "a.ini", shared / "a.ini"}}, shared / "a.ini", true},
        {"chain of relative links",
         {{program / "b.ini", "b-next.ini"}, {program / "b-next.ini", "../shared/b.ini"}},
         shared / "b.ini", true},
        {"dangling link", {{program / "c.ini", shared / "c.ini"}}, shared / "c.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.targetExists) {
            Write(c.target, "old");
            ASSERT_EQ(::chmod(c.target.c_str(), 0640), 0);
        }
        for (const auto& [link, content] : c.links) fs::create_symlink(content, link);
        ASSERT_FALSE(fileio::WriteFileAtomically(c.links.front().first, "new"));
        EXPECT_EQ(fileio::ReadWholeFile(c.target), "new");
        for (const auto& [link, content] : c.links) {
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link), content);
        }
        if (c.targetExists) {
            EXPECT_EQ(Mode(c.target), 0640u);
        }
    }
    // No temporary file is left in either folder.
    EXPECT_EQ(EntryCount(shared), 3);
    EXPECT_EQ(EntryCount(program), 4);
}

TEST_F(AtomicFileTest, LinkToAnUnreachableTargetIsAnErrorAndStaysAsItWas) {
    const struct Case {
        const char* name;
        fs::path link;
        fs::path target;
        std::errc error;
    } cases[] = {
        {"missing folder", m_folder / "to-missing", m_folder / "no such folder" / "file.ini",
         std::errc::no_such_file_or_directory},
        {"loop of two", m_folder / "loop-a", m_folder / "loop-b", std::errc::too_many_symbolic_link_levels},
        {"link to itself", m_folder / "self", m_folder / "self", std::errc::too_many_symbolic_link_levels},
    };
    fs::create_symlink(m_folder / "loop-a", m_folder / "loop-b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(c.target, c.link);
        EXPECT_EQ(fileio::WriteFileAtomically(c.link, "x"), c.error);
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.target);
    }
    EXPECT_EQ(EntryCount(m_folder), 4);  // the links, nothing else
}

// A named pipe blocks whoever opens it until its other end is opened; a device may act when opened.
// Either in the place of a settings file or a catalogue must be an error at once. Each step runs in a
// child that is killed after a while, so that a regression fails here instead of hanging the suite.
TEST_F(AtomicFileTest, FilesThatAreNotRegularFilesAreNeitherReadNorReplaced) {
    const fs::path pipe = m_folder / "pipe.ini";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const fs::path device = m_folder / "device.ini";
    fs::create_symlink("/dev/null", device);
    const fs::path folder = m_folder / "folder.ini";
    fs::create_directory(folder);

    const std::string notRegular = std::error_code(fileio::FileError::NotRegularFile).message();
    const std::string isFolder = std::make_error_code(std::errc::is_a_directory).message();
    const struct Case {
        fs::path file;
        std::string error;
        bool write;  // never written to the real /dev/null, whatever a fault would do
    } cases[] = {
        {pipe, notRegular, true},
        {device, notRegular, false},
        {folder, isFolder, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const ChildOutcome read = RunInChild([&] {
            std::error_code error;
            return fileio::ReadWholeFile(c.file, &error) ? std::string("read") : error.message();
        });
        ASSERT_EQ(read.status, ChildOutcome::Status::Finished) << "reading blocked or crashed";
        EXPECT_EQ(read.text, c.error);
        if (!c.write) continue;
        const ChildOutcome written = RunInChild([&] { return Outcome(fileio::WriteFileAtomically(c.file, "x")); });
        ASSERT_EQ(written.status, ChildOutcome::Status::Finished) << "writing blocked or crashed";
        EXPECT_EQ(written.text, c.error);
    }
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(EntryCount(m_folder), 3);
}

// An installed program's folder is often not writable while its meter.ini is, and a catalogue may be
// shared in a read-only folder: the file is then written in place rather than every save being lost.
// Root passes every permission check, so the write runs in a child as an unprivileged user.
TEST_F(AtomicFileTest, ReadOnlyFolderWithAWritableFileIsWrittenInPlace) {
    const testsupport::ChildUser user = testsupport::UnprivilegedUser();
    const fs::path folder = m_folder / "installed";
    fs::create_directory(folder);
    const struct Case {
        const char* name;
        mode_t mode;  // 0: the file does not exist
        std::string written;  // what the write reports
        std::string after;    // the file's content afterwards
    } cases[] = {
        {"writable file", 0640, "written", "new settings"},
        {"read-only file", 0440, std::make_error_code(std::errc::permission_denied).message(), "old"},
        {"missing file", 0, std::make_error_code(std::errc::permission_denied).message(), "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / (std::string(c.name) + ".ini");
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        if (c.mode != 0) {
            Write(file, "old");
            ASSERT_EQ(::chown(file.c_str(), user.uid, user.gid), 0);
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        const ino_t before = Inode(file);

        const ChildOutcome outcome = RunInChild(
            [&] { return Outcome(fileio::WriteFileAtomically(file, "new settings")); }, ChildIdentity::Unprivileged);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        if (outcome.status == ChildOutcome::Status::CannotDropPrivileges) {
            GTEST_SKIP() << "running as root, and root cannot become uid " << user.uid
                         << " here (no CAP_SETUID, or the user is not mapped); root itself passes every "
                            "permission check, so a folder cannot refuse it";
        }
        ASSERT_EQ(outcome.status, ChildOutcome::Status::Finished);
        EXPECT_EQ(outcome.text, c.written);
        EXPECT_EQ(fileio::ReadWholeFile(file).value_or("<missing>"), c.after);
        if (c.mode != 0) {
            EXPECT_EQ(Inode(file), before);  // the same file, not a replacement
            EXPECT_EQ(Mode(file), c.mode);
        }
    }
    EXPECT_EQ(EntryCount(folder), 2);  // nothing left behind
}

}  // namespace
