/*
 * Checks how the chip catalogue progr.ini is found, loaded and written back, on real files in a
 * temporary folder. Load fills a chip list and settles which file is meant; Store then writes the
 * list to that file, or to the user's copy when the installed one was found. Store depends on the
 * Load before it: without one, or after one that failed, it refuses and leaves the disk as it was.
 * The remaining cases cover what may stand in the file's place: another spelling of its name,
 * foreign bytes at its end, symbolic links and a named pipe.
 */
#include "korvel/core/catalogue_access.h"
#include "support/child_run.h"
#include "support/temp_folder.h"
#include "korvel/core/user_texts.h"

#include "common/atomic_file.h"
#include "catalogue/data_chips.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// What Store writes for a catalogue without types or chips. Built by count, because a literal of
// zero bytes would end at the first one.
const std::string kEmptyCatalogue(6, '\0');

// The folder is declared before the access object, which is built from its path; members are
// initialised in the order of declaration.
class CatalogueAccessTest : public ::testing::Test {
protected:
    testsupport::TempFolder m_folder;
    korvel::CCatalogueAccess m_access{m_folder.Path()};
    catalogue::CDataChips m_chips;

    // The write returns an error, so false means success. A failed ASSERT leaves only this helper,
    // and the test goes on after it.
    void Write(const std::string& name, const std::string& content) {
        ASSERT_FALSE(fileio::WriteFileAtomically(m_folder / name, content));
    }
    // A file that can't be read gives a marker text, so a comparison fails with a readable
    // message.
    [[nodiscard]] std::string Read(const std::string& name) const {
        return fileio::ReadWholeFile(m_folder / name).value_or("<missing>");
    }
};

// Korvel started from the desktop menu finds the installed catalogue, which the user may not write: a
// change is saved as the user's copy (its folder made), which is the one found from then on.
TEST_F(CatalogueAccessTest, ChangesToTheInstalledCatalogueGoToTheUsersCopy) {
    // The user's folder is left out of the folders made below, so that Store has to make it. The
    // installed folder can be written here, so it is the place, not a refused write, that sends
    // the change to the user's copy.
    const catalogue::CataloguePlaces places(m_folder / "home", m_folder / "data" / "meter", m_folder / "installed");
    fs::create_directories(places.workingFolder);
    fs::create_directories(places.installedFolder);
    Write("installed/progr.ini", kEmptyCatalogue);
    korvel::CCatalogueAccess access(places);
    ASSERT_TRUE(access.Load(m_chips));
    EXPECT_EQ(access.File(), places.installedFolder / "progr.ini");
    m_chips.AddEmpty();
    ASSERT_TRUE(access.Store(m_chips));
    EXPECT_EQ(Read("installed/progr.ini"), kEmptyCatalogue);
    EXPECT_NE(Read("data/meter/progr.ini"), kEmptyCatalogue);

    // Both files exist now, and the user's copy must win over the installed one.
    ASSERT_TRUE(access.Load(m_chips));
    EXPECT_EQ(access.File(), places.userFolder / "progr.ini");
    EXPECT_EQ(m_chips.GetCount(), 1);
    EXPECT_FALSE(fs::exists(places.workingFolder / "progr.ini"));
}

TEST_F(CatalogueAccessTest, MissingFileIsAnEmptyCatalogueThatStoreCreates) {
    ASSERT_TRUE(m_access.Load(m_chips));
    EXPECT_EQ(m_chips.GetTypeCount(), 0);
    EXPECT_EQ(m_chips.GetCount(), 0);
    // The name is settled even though nothing is there, since Store needs to know where to create
    // the file.
    EXPECT_EQ(m_access.File(), m_folder / "progr.ini");
    ASSERT_TRUE(m_access.Store(m_chips));
    EXPECT_EQ(Read("progr.ini"), kEmptyCatalogue);
}

TEST_F(CatalogueAccessTest, WritesBackToTheFileItFoundWhateverItsCase) {
    Write("PROGR.INI", kEmptyCatalogue);
    ASSERT_TRUE(m_access.Load(m_chips));
    m_chips.AddEmpty();
    ASSERT_TRUE(m_access.Store(m_chips));
    // A chip with an empty name adds one byte for the name and its block of parameters.
    EXPECT_EQ(Read("PROGR.INI").size(), kEmptyCatalogue.size() + 1 + catalogue::CHIP_PARAMS_SIZE);
    // Tells the two spellings apart only on a file system that distinguishes case.
    EXPECT_FALSE(fs::exists(m_folder / "progr.ini"));
}

TEST_F(CatalogueAccessTest, UnreadableFileIsReportedAndNeverWrittenOver) {
    // The length is given because the text holds zero bytes; without it the string would end after
    // the first byte.
    const std::string malformed("\x01\x00\x03I2C\x01\x00", 8);  // the chip count is cut short
    Write("progr.ini", malformed);
    const catalogue::CatalogueResult loaded = m_access.Load(m_chips);
    ASSERT_FALSE(loaded);
    ASSERT_TRUE(loaded.offset);
    const std::string text = korvel::LoadFailureText(m_access.File(), loaded);
    EXPECT_NE(text.find((m_folder / "progr.ini").string()), std::string::npos) << text;
    EXPECT_NE(text.find(catalogue::Describe(loaded)), std::string::npos) << text;

    // The refusal comes from the failed Load, not from the chip list, which could be written well
    // enough.
    const catalogue::CatalogueResult stored = m_access.Store(m_chips);
    EXPECT_FALSE(stored);
    EXPECT_NE(korvel::StoreFailureText(stored).find("not written over"), std::string::npos);
    EXPECT_EQ(Read("progr.ini"), malformed);

    // Mended meanwhile: the next Load makes storing possible again.
    Write("progr.ini", kEmptyCatalogue);
    ASSERT_TRUE(m_access.Load(m_chips));
    EXPECT_TRUE(m_access.Store(m_chips));
}

// Another tool's bytes after the last chip outlive an edit: before, the save dropped them.
TEST_F(CatalogueAccessTest, BytesAfterTheLastChipSurviveAnEdit) {
    // Starts with a zero byte, so a tail handled as a C string would be lost.
    const std::string tail("\x00\x7F tail", 7);
    Write("progr.ini", kEmptyCatalogue + tail);
    ASSERT_TRUE(m_access.Load(m_chips));
    m_chips.AddEmpty();
    // The added chip lengthens the file, so the tail has to move and can't survive just by staying
    // where it was.
    ASSERT_TRUE(m_chips.SetChip(0, "24C01", catalogue::ChipParams{}));
    ASSERT_TRUE(m_access.Store(m_chips));

    const std::string stored = Read("progr.ini");
    // Keeps the subtraction below from wrapping round on a shorter file, which would make substr
    // throw.
    ASSERT_GE(stored.size(), tail.size());
    EXPECT_EQ(stored.substr(stored.size() - tail.size()), tail);
    ASSERT_TRUE(m_access.Load(m_chips));
    EXPECT_EQ(m_chips.GetName(0), "24C01");
}

TEST_F(CatalogueAccessTest, StoreRefusedWithoutLoadAndReportsTheSystemsReason) {
    EXPECT_FALSE(m_access.Store(m_chips));
    EXPECT_FALSE(fs::exists(m_folder / "progr.ini"));

    // This folder is never made. Load takes the missing file for an empty catalogue, so the
    // trouble shows only when Store writes.
    korvel::CCatalogueAccess gone(m_folder / "removed");
    ASSERT_TRUE(gone.Load(m_chips));
    const catalogue::CatalogueResult stored = gone.Store(m_chips);
    ASSERT_FALSE(stored);
    EXPECT_NE(korvel::StoreFailureText(stored).find("No such file or directory"), std::string::npos)
        << korvel::StoreFailureText(stored);
}

// A catalogue kept in a shared folder and linked into the working folder: Korvel's change reaches the
// shared file and the link stays. Before, the link was replaced by a file of its own (a dangling one by
// an empty catalogue) and the shared file stayed stale.
TEST_F(CatalogueAccessTest, StoresThroughALinkToTheFileItNames) {
    testsupport::TempFolder shared;
    const struct Case {
        const char* name;
        bool targetExists;
    } cases[] = {{"link to a catalogue", true}, {"dangling link", false}};
    // Both rounds share one access object and one chip list, so Load must replace the old chips: a
    // chip left over from the first round would make the second file too long.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = shared / (std::string(c.name) + ".ini");
        if (c.targetExists) {
            ASSERT_FALSE(fileio::WriteFileAtomically(target, kEmptyCatalogue));
        }
        // Removes the link itself, not the file it names; in the first round there is nothing to
        // remove, which is no error.
        fs::remove(m_folder / "progr.ini");
        fs::create_symlink(target, m_folder / "progr.ini");

        ASSERT_TRUE(m_access.Load(m_chips));
        m_chips.AddEmpty();
        ASSERT_TRUE(m_access.Store(m_chips));
        EXPECT_EQ(fileio::ReadWholeFile(target).value_or("<missing>").size(),
                  kEmptyCatalogue.size() + 1 + catalogue::CHIP_PARAMS_SIZE);
        EXPECT_TRUE(fs::is_symlink(m_folder / "progr.ini"));
        EXPECT_EQ(fs::read_symlink(m_folder / "progr.ini"), target);
    }
}

TEST_F(CatalogueAccessTest, LinkIntoAMissingFolderIsReportedAndStaysALink) {
    const fs::path target = m_folder / "unmounted share" / "progr.ini";
    fs::create_symlink(target, m_folder / "progr.ini");
    ASSERT_TRUE(m_access.Load(m_chips));  // nothing there yet: an empty catalogue
    const catalogue::CatalogueResult stored = m_access.Store(m_chips);
    ASSERT_FALSE(stored);
    EXPECT_NE(korvel::StoreFailureText(stored).find("No such file or directory"), std::string::npos)
        << korvel::StoreFailureText(stored);
    // The link must outlast the failure, so that it works again once its folder is back.
    EXPECT_TRUE(fs::is_symlink(m_folder / "progr.ini"));
    EXPECT_EQ(fs::read_symlink(m_folder / "progr.ini"), target);
}

// A named pipe as progr.ini is a catalogue that cannot be read: Korvel says so and never writes over it.
TEST_F(CatalogueAccessTest, NamedPipeIsReportedAndNeverWrittenOver) {
    const fs::path pipe = m_folder / "progr.ini";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // Opening a pipe to read can wait forever for a writer, so this runs in a child and a hang
    // becomes a failed status. Both messages come back in one text, as that is what the child
    // returns.
    const testsupport::ChildOutcome outcome = testsupport::RunInChild([&] {
        const catalogue::CatalogueResult loaded = m_access.Load(m_chips);
        const catalogue::CatalogueResult stored = m_access.Store(m_chips);
        return korvel::LoadFailureText(m_access.File(), loaded) + "|" + korvel::StoreFailureText(stored);
    });
    ASSERT_EQ(outcome.status, testsupport::ChildOutcome::Status::Finished) << "blocked or crashed";
    EXPECT_NE(outcome.text.find(pipe.string()), std::string::npos) << outcome.text;
    EXPECT_NE(outcome.text.find(std::error_code(fileio::FileError::NotRegularFile).message()), std::string::npos)
        << outcome.text;
    EXPECT_NE(outcome.text.find("not written over"), std::string::npos) << outcome.text;
    // A write that renamed a new file into place would have left a regular file here.
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

}  // namespace
