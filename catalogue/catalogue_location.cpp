/*
 * Picks one catalogue file from up to three folders and decides where edits to it are saved. The
 * candidate folders are worked out first from paths and environment values, then searched in
 * order, and the outcome records both the file and the place it came from. Saving and describing
 * depend on that recorded place, so they need the outcome of a search over the same folders.
 */
#include "catalogue/catalogue_location.h"

#include "catalogue/catalogue_file.h"
#include "common/base_folders.h"

#include <system_error>
#include <utility>

namespace catalogue {

CataloguePlaces ChooseCataloguePlaces(const std::filesystem::path& workingFolder,
                                      const std::filesystem::path& executable, std::string_view xdgDataHome,
                                      std::string_view home) {
    const std::filesystem::path dataFolder = folders::UserBaseFolder(xdgDataHome, home, ".local/share");
    // An empty data folder stays empty; joined with the subfolder it would become a relative path
    // and match under the current folder.
    const std::filesystem::path user = dataFolder.empty() ? dataFolder : (dataFolder / USER_CATALOGUE_FOLDER);
    const std::filesystem::path binFolder = executable.parent_path();
    // Two levels up from the program: /usr/bin/meter gives /usr/share/instrument-suite. An empty
    // path or a bare file name gives no installed folder.
    const std::filesystem::path installed =
        binFolder.has_parent_path() ? (binFolder.parent_path() / INSTALLED_CATALOGUE_FOLDER) : std::filesystem::path();
    return {workingFolder, user.lexically_normal(), installed.lexically_normal()};
}

CataloguePlaces CataloguePlacesOfThisProgram(const std::filesystem::path& workingFolder) {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    CataloguePlaces places =
        ChooseCataloguePlaces(workingFolder, error ? std::filesystem::path() : executable,
                              folders::EnvironmentValue("XDG_DATA_HOME"), folders::EnvironmentValue("HOME"));
    if (error) places.installedFolder.clear();
    return places;
}

CatalogueInUse FindCatalogue(const CataloguePlaces& places) {
    const std::pair<const std::filesystem::path*, CataloguePlace> order[] = {
        {&places.workingFolder, CataloguePlace::WorkingFolder},
        {&places.userFolder, CataloguePlace::UserFolder},
        {&places.installedFolder, CataloguePlace::Installed},
    };
    for (const auto& [folder, place] : order) {
        if (folder->empty()) continue;
        const std::filesystem::path file = FindCatalogueFile(*folder);
        std::error_code error;
        // With the error code, a folder that cannot be examined counts as holding no file and the
        // search moves on instead of throwing.
        if (std::filesystem::exists(file, error)) return {file, place, true};
    }
    return {FindCatalogueFile(places.workingFolder), CataloguePlace::WorkingFolder, false};
}

std::filesystem::path CatalogueSaveFile(const CataloguePlaces& places, const CatalogueInUse& inUse) {
    if (inUse.place != CataloguePlace::Installed) return inUse.file;
    const std::filesystem::path& folder = places.userFolder.empty() ? places.workingFolder : places.userFolder;
    return folder / CATALOGUE_FILE_NAME;
}

std::string DescribeCatalogue(const CatalogueInUse& inUse) {
    if (!inUse.exists) return "no catalogue yet: a new one is made as " + inUse.file.string();
    if (inUse.place == CataloguePlace::Installed) return inUse.file.string() + " (installed, read-only)";
    return inUse.file.string();
}

}  // namespace catalogue
