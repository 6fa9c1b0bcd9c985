#pragma once

// Where the chip catalogue is looked for. First the folder a program is started in, where the catalogue
// has always been kept beside the work; then the user's own copy in the data folder,
// "$XDG_DATA_HOME/meter/" (~/.local/share/meter/); then the catalogue installed with the programs,
// "<prefix>/share/instrument-suite/" beside the executable's "<prefix>/bin/". The first that holds a
// catalogue file is the one in use. A program started from the desktop menu (in the home folder) so finds
// the installed catalogue, or the user's changes to it, instead of an empty one.
//
// The installed catalogue is read-only: Korvel saves changes to it as the user's copy, which is found from
// then on. Where no place holds a catalogue, a new one is made in the working folder, as before.

#include "common/base_folders.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace catalogue {

// The folder under the data folders, and the one the package installs the starting catalogue to.
inline constexpr std::string_view USER_CATALOGUE_FOLDER = "meter";
inline constexpr std::string_view INSTALLED_CATALOGUE_FOLDER = folders::INSTALLED_DATA_FOLDER;

struct CataloguePlaces {
    std::filesystem::path workingFolder;
    std::filesystem::path userFolder;       // empty when the environment names none
    std::filesystem::path installedFolder;  // empty when there is none

    // The working folder alone: a catalogue bound to one folder, as a test gives it.
    CataloguePlaces(std::filesystem::path working = ".") : workingFolder(std::move(working)) {}
    CataloguePlaces(std::filesystem::path working, std::filesystem::path user, std::filesystem::path installed)
        : workingFolder(std::move(working)), userFolder(std::move(user)), installedFolder(std::move(installed)) {}
};

// The rule, apart from the system: `executable` is the running program's path, `xdgDataHome` and `home` the
// environment's values (empty when unset). A relative XDG_DATA_HOME is ignored, as the base-directory rules
// ask; with neither it nor an absolute HOME there is no user folder.
[[nodiscard]] CataloguePlaces ChooseCataloguePlaces(const std::filesystem::path& workingFolder,
                                                    const std::filesystem::path& executable,
                                                    std::string_view xdgDataHome, std::string_view home);

// The places for this process: its executable from /proc/self/exe and the environment.
[[nodiscard]] CataloguePlaces CataloguePlacesOfThisProgram(const std::filesystem::path& workingFolder);

enum class CataloguePlace { WorkingFolder, UserFolder, Installed };

struct CatalogueInUse {
    std::filesystem::path file;  // the file found, or the one a first save makes
    CataloguePlace place = CataloguePlace::WorkingFolder;
    bool exists = false;
};

// The first place that holds a catalogue file (its name matched as FindCatalogueFile does), or the working
// folder's progr.ini to make when none does.
[[nodiscard]] CatalogueInUse FindCatalogue(const CataloguePlaces& places);

// Where changes to the catalogue in use go: its own file, or for the installed catalogue the user's copy
// (the working folder's when there is no user folder).
[[nodiscard]] std::filesystem::path CatalogueSaveFile(const CataloguePlaces& places, const CatalogueInUse& inUse);

// For the user, which catalogue is in use: "/home/u/.local/share/meter/progr.ini", the installed one with
// "(installed, read-only)", or where a first save makes one.
[[nodiscard]] std::string DescribeCatalogue(const CatalogueInUse& inUse);

}  // namespace catalogue
