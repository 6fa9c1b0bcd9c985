/*
 * Load picks the file and records whether reading it succeeded; Store relies on both records, so a
 * Load must come first.
 */
#include "korvel/core/catalogue_access.h"

#include "catalogue/catalogue_file.h"
#include "catalogue/data_chips.h"

#include <system_error>
#include <utility>

namespace korvel {

CCatalogueAccess::CCatalogueAccess(catalogue::CataloguePlaces places) : m_places(std::move(places)) {}

catalogue::CatalogueResult CCatalogueAccess::Load(catalogue::CDataChips& chips) {
    m_inUse = catalogue::FindCatalogue(m_places);
    catalogue::CatalogueResult result = catalogue::LoadCatalogueFile(m_inUse.file, chips);
    m_bLoaded = result.ok;
    return result;
}

catalogue::CatalogueResult CCatalogueAccess::Store(const catalogue::CDataChips& chips) const {
    // False before the first Load as well as after a failed one; before the first, the file name
    // is still empty, hence the general wording.
    if (!m_bLoaded) {
        const std::string what = m_inUse.file.empty() ? std::string("the catalogue") : m_inUse.file.string();
        return catalogue::CatalogueResult::Failure(what + " could not be read, so it is not written over");
    }
    const std::filesystem::path file = SaveFile();
    if (file != m_inUse.file) {
        // The user's copy of the installed catalogue; its folder may not exist yet.
        std::error_code error;
        // A folder that already exists is no error here.
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            return catalogue::CatalogueResult::Failure("cannot make " + file.parent_path().string() + ": " +
                                                       error.message());
    }
    // m_inUse stays as it was, so File() names the file last loaded until the next Load.
    return catalogue::StoreCatalogueFile(file, chips);
}

}  // namespace korvel
