/*
 * Runs the finding, loading and storing of the catalogue file against real files in a temporary
 * folder. The fixture gives each test an empty folder and removes it afterwards. Finding turns a
 * folder into a path, and that path goes on to the load, so a path to a file that does not exist
 * has to be a valid answer. Failures are judged by the result's ok flag and by the path or offset
 * it reports.
 */
#include "common/atomic_file.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/data_chips.h"
#include "support/child_run.h"
#include "support/hex_bytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace {

namespace fs = std::filesystem;
using catalogue::CDataChips;

// The process id in the folder name keeps test processes running at the same time apart. SetUp
// deletes before it creates, since a killed run may have left a folder under a reused id.
class CatalogueFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("catalogue_file_test_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // WriteFileAtomically returns an error value that is false on success, hence ASSERT_FALSE.
    void CreateFiles(std::initializer_list<const char*> names) const {
        for (const char* name : names) ASSERT_FALSE(fileio::WriteFileAtomically(m_folder / name, "x"));
    }

    fs::path m_folder;
};

// With no match the answer is the lower-case path, which a load takes as an empty catalogue.
// Capitals sort before small letters in byte order, so PROGR.INI comes ahead of Progr.ini, yet an
// exact progr.ini beats both.
TEST_F(CatalogueFileTest, FindsTheFileWhateverItsCase) {
    struct Case {
        std::initializer_list<const char*> files;
        const char* found;
    };
    const Case cases[] = {
        {{}, "progr.ini"},
        {{"other.ini", "progr.ini.bak"}, "progr.ini"},
        {{"PROGR.INI"}, "PROGR.INI"},
        {{"Progr.ini", "PROGR.INI", "pRoGr.InI"}, "PROGR.INI"},  // the first in byte order, for every program
        {{"Progr.ini", "PROGR.INI", "progr.ini"}, "progr.ini"},  // the exact name wins
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.found);
        // The folder is emptied for each case, or files of an earlier one would take part in the
        // search.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        CreateFiles(test.files);
        EXPECT_EQ(catalogue::FindCatalogueFile(m_folder), m_folder / test.found);
    }
}

// The folder PROGR.INI would come first in byte order, but it is passed over both when it stands
// alone and when a regular file matches too. A search in a folder that does not exist still yields
// a path and no error.
TEST_F(CatalogueFileTest, AFolderOfThatNameIsNoCatalogue) {
    fs::create_directories(m_folder / "PROGR.INI");
    EXPECT_EQ(catalogue::FindCatalogueFile(m_folder), m_folder / "progr.ini");
    CreateFiles({"Progr.ini"});
    EXPECT_EQ(catalogue::FindCatalogueFile(m_folder), m_folder / "Progr.ini");
    EXPECT_EQ(catalogue::FindCatalogueFile(m_folder / "missing"), m_folder / "missing" / "progr.ini");
}

TEST_F(CatalogueFileTest, StoreThenLoad) {
    CDataChips chips;
    chips.AddTypeName("I2C");
    chips.AddEmpty();
    // SetChip fills an entry that exists already, so AddEmpty has to come first.
    chips.SetChip(0, "24C01", catalogue::ChipParams{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}});
    const fs::path file = m_folder / "Progr.ini";
    ASSERT_TRUE(catalogue::StoreCatalogueFile(file, chips).ok);

    CDataChips loaded;
    ASSERT_TRUE(catalogue::LoadCatalogueFile(catalogue::FindCatalogueFile(m_folder), loaded).ok);
    EXPECT_EQ(loaded, chips);
}

TEST_F(CatalogueFileTest, AMissingFileIsAnEmptyCatalogue) {
    CDataChips chips;
    // The leftover name shows that the load replaces the old contents even when there is nothing
    // to read.
    chips.AddTypeName("left over");
    const catalogue::CatalogueResult result = catalogue::LoadCatalogueFile(m_folder / "progr.ini", chips);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(chips, CDataChips());
}

TEST_F(CatalogueFileTest, UnreadableAndMalformedFilesAreErrors) {
    CDataChips chips;
    // This path exists but is no regular file, so it must not pass for the missing file that
    // counts as empty.
    fs::create_directories(m_folder / "folder");
    catalogue::CatalogueResult result = catalogue::LoadCatalogueFile(m_folder / "folder", chips);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("folder"), std::string::npos) << result.message;

    // The count promises one type name, but the three bytes left cannot hold even an empty name's
    // length byte and the four-byte chip count. The fault is therefore reported at the count,
    // offset 0.
    ASSERT_FALSE(fileio::WriteFileAtomically(m_folder / "progr.ini", catalogue_test::Hex("01 00 03 49 32")));
    chips.AddTypeName("left over");
    result = catalogue::LoadCatalogueFile(m_folder / "progr.ini", chips);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.offset, 0u);
    EXPECT_EQ(chips, CDataChips());
}

// A named pipe named progr.ini blocked Korvel before its window appeared: opening a pipe waits for its
// other end. It is a catalogue that cannot be read, reported by name. The load runs in a child that is
// killed after a while, so that a regression fails instead of hanging the suite.
TEST_F(CatalogueFileTest, ANamedPipeIsAnUnreadableCatalogue) {
    const fs::path pipe = m_folder / "progr.ini";
    // Nothing opens the other end, so a plain blocking open for reading would never return.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const testsupport::ChildOutcome outcome = testsupport::RunInChild([&] {
        CDataChips chips;
        const catalogue::CatalogueResult result =
            catalogue::LoadCatalogueFile(catalogue::FindCatalogueFile(m_folder), chips);
        // The outcome travels back as text; "loaded" can never match the message expected below.
        return result.ok ? std::string("loaded") : result.message;
    });
    // The text is compared only after the child has finished, so a hang is reported as such and
    // not as a wrong message.
    ASSERT_EQ(outcome.status, testsupport::ChildOutcome::Status::Finished) << "blocked or crashed";
    EXPECT_EQ(outcome.text,
              "cannot read " + pipe.string() + ": " + std::error_code(fileio::FileError::NotRegularFile).message());
}

// The parent folder does not exist, so the store has nowhere to write, even for an empty
// catalogue.
TEST_F(CatalogueFileTest, AFailedStoreNamesTheFile) {
    const catalogue::CatalogueResult result =
        catalogue::StoreCatalogueFile(m_folder / "missing" / "progr.ini", CDataChips());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("missing/progr.ini"), std::string::npos) << result.message;
}

}  // namespace
