// Where the catalogue is looked for: the working folder, then the user's copy, then the installed one.

// Project
#include "catalogue/catalogue_location.h"
#include "common/atomic_file.h"
#include "support/temp_folder.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <filesystem>
#include <string>

namespace catalogue {
namespace {

namespace fs = std::filesystem;

// The user folder is "meter" under an absolute XDG data home, else under .local/share of the home
// folder. A relative value counts as unset, and with neither set the path is empty. The installed
// folder follows from where the executable lies, not from its name: /opt/bench/bin/meter gives
// /opt/bench/share/instrument-suite.
TEST(CatalogueLocation, PlacesFollowTheEnvironmentAndTheExecutable) {
    const struct Case {
        const char* xdgDataHome;
        const char* home;
        const char* executable;
        const char* user;
        const char* installed;
    } cases[] = {
        {"", "/home/ann", "/usr/bin/korvel", "/home/ann/.local/share/meter", "/usr/share/instrument-suite"},
        {"/data", "/home/ann", "/opt/bench/bin/meter", "/data/meter", "/opt/bench/share/instrument-suite"},
        {"relative", "/home/ann", "/usr/bin/meter", "/home/ann/.local/share/meter", "/usr/share/instrument-suite"},
        {"", "", "/usr/local/bin/meter", "", "/usr/local/share/instrument-suite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdgDataHome) + "|" + c.home + "|" + c.executable);
        const CataloguePlaces places = ChooseCataloguePlaces("/work", c.executable, c.xdgDataHome, c.home);
        EXPECT_EQ(places.workingFolder, fs::path("/work"));
        EXPECT_EQ(places.userFolder, fs::path(c.user));
        EXPECT_EQ(places.installedFolder, fs::path(c.installed));
    }
}

// Started from the desktop menu (in the home folder) the installed meter found no catalogue at all.
TEST(CatalogueLocation, TheFirstPlaceWithACatalogueIsInUseAndTheInstalledOneIsSavedAsTheUsersCopy) {
    const testsupport::TempFolder temp;
    const CataloguePlaces places(temp / "work", temp / "data" / "meter", temp / "usr" / "share" / "instrument-suite");
    // The user's folder does not exist yet, so the first two searches must cope with a missing
    // folder.
    for (const fs::path& folder : {places.workingFolder, places.installedFolder}) fs::create_directories(folder);

    // With no catalogue anywhere the answer still names a file, the working folder's progr.ini,
    // and exists tells the caller that it has yet to be made.
    CatalogueInUse inUse = FindCatalogue(places);
    EXPECT_EQ(inUse.file, places.workingFolder / "progr.ini");
    EXPECT_FALSE(inUse.exists);
    EXPECT_EQ(CatalogueSaveFile(places, inUse), places.workingFolder / "progr.ini");
    EXPECT_EQ(DescribeCatalogue(inUse), "no catalogue yet: a new one is made as " + inUse.file.string());

    // The write returns an error code, so false means written. Six zero bytes are an empty
    // catalogue: two bytes count the type names and four count the chips.
    ASSERT_FALSE(fileio::WriteFileAtomically(places.installedFolder / "progr.ini", std::string(6, '\0')));
    inUse = FindCatalogue(places);
    EXPECT_EQ(inUse.file, places.installedFolder / "progr.ini");
    EXPECT_EQ(inUse.place, CataloguePlace::Installed);
    EXPECT_EQ(CatalogueSaveFile(places, inUse), places.userFolder / "progr.ini");
    EXPECT_EQ(DescribeCatalogue(inUse), inUse.file.string() + " (installed, read-only)");

    // The name on disk differs from progr.ini in case. The search must report it as spelled there,
    // and saving must go back to that same file instead of starting a second one beside it.
    fs::create_directories(places.userFolder);
    ASSERT_FALSE(fileio::WriteFileAtomically(places.userFolder / "PROGR.INI", std::string(6, '\0')));
    inUse = FindCatalogue(places);
    EXPECT_EQ(inUse.file, places.userFolder / "PROGR.INI");
    EXPECT_EQ(inUse.place, CataloguePlace::UserFolder);
    EXPECT_EQ(CatalogueSaveFile(places, inUse), inUse.file);

    // The two earlier files are still there, so this step shows that the working folder wins over
    // both.
    ASSERT_FALSE(fileio::WriteFileAtomically(places.workingFolder / "Progr.ini", std::string(6, '\0')));
    inUse = FindCatalogue(places);
    EXPECT_EQ(inUse.file, places.workingFolder / "Progr.ini");
    EXPECT_EQ(inUse.place, CataloguePlace::WorkingFolder);
    EXPECT_EQ(DescribeCatalogue(inUse), inUse.file.string());
}

}  // namespace
}  // namespace catalogue
