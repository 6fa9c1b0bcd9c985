#include "korvel/core/catalogue_access.h"

#include "catalogue/catalogue_file.h"
#include "catalogue/data_chips.h"

#include <utility>

namespace korvel {

CCatalogueAccess::CCatalogueAccess(std::filesystem::path folder) : m_folder(std::move(folder)) {}

catalogue::CatalogueResult CCatalogueAccess::Load(catalogue::CDataChips& chips) {
    m_file = catalogue::FindCatalogueFile(m_folder);
    catalogue::CatalogueResult result = catalogue::LoadCatalogueFile(m_file, chips);
    m_bLoaded = result.ok;
    return result;
}

catalogue::CatalogueResult CCatalogueAccess::Store(const catalogue::CDataChips& chips) const {
    if (!m_bLoaded) {
        const std::string what = m_file.empty() ? std::string("the catalogue") : m_file.string();
        return catalogue::CatalogueResult::Failure(what + " could not be read, so it is not written over");
    }
    return catalogue::StoreCatalogueFile(m_file, chips);
}

}  // namespace korvel
