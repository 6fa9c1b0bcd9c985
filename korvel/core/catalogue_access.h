#pragma once

// One window's access to the catalogue in use (see catalogue_location.h: the working folder's, the user's
// copy or the installed one). Each window loads the file when it opens and writes it back after a confirmed
// change; in between, another program may have changed it. Changes to the installed catalogue, which the
// user may not write, go to the user's copy.
//
// A file that could not be read is never written over: the window's catalogue is then empty, and storing
// it would replace every chip of the file with nothing.

#include "catalogue/catalogue_location.h"
#include "catalogue/catalogue_result.h"

#include <filesystem>

namespace catalogue {
class CDataChips;
}

namespace korvel {

class CCatalogueAccess {
public:
    explicit CCatalogueAccess(catalogue::CataloguePlaces places);

    // Looks for the catalogue file again and loads it into `chips`; a missing file is an empty catalogue.
    // On failure `chips` is empty.
    [[nodiscard]] catalogue::CatalogueResult Load(catalogue::CDataChips& chips);

    // Replaces the file that changes to the last Load's catalogue go to (see SaveFile) with `chips`,
    // atomically, making it and its folder where needed. Refused, with nothing written, when there was no
    // Load or the last one failed.
    [[nodiscard]] catalogue::CatalogueResult Store(const catalogue::CDataChips& chips) const;

    // The file that the last Load found or would create.
    [[nodiscard]] const std::filesystem::path& File() const { return m_inUse.file; }
    [[nodiscard]] const catalogue::CatalogueInUse& InUse() const { return m_inUse; }
    // Where Store writes.
    [[nodiscard]] std::filesystem::path SaveFile() const { return catalogue::CatalogueSaveFile(m_places, m_inUse); }
    [[nodiscard]] bool Loaded() const { return m_bLoaded; }

private:
    catalogue::CataloguePlaces m_places;
    catalogue::CatalogueInUse m_inUse;
    bool m_bLoaded = false;
};

}  // namespace korvel
