#pragma once

// One window's access to the catalogue file of Korvel's working folder. Each window loads the file when
// it opens and writes it back after a confirmed change; in between, another program may have changed it.
//
// A file that could not be read is never written over: the window's catalogue is then empty, and storing
// it would replace every chip of the file with nothing.

#include "catalogue/catalogue_result.h"

#include <filesystem>

namespace catalogue {
class CDataChips;
}

namespace korvel {

class CCatalogueAccess {
public:
    explicit CCatalogueAccess(std::filesystem::path folder);

    // Looks for the catalogue file in the folder again and loads it into `chips`; a missing file is an
    // empty catalogue. On failure `chips` is empty.
    [[nodiscard]] catalogue::CatalogueResult Load(catalogue::CDataChips& chips);

    // Replaces the file that the last Load found (or creates it) with `chips`, atomically. Refused, with
    // nothing written, when there was no Load or the last one failed.
    [[nodiscard]] catalogue::CatalogueResult Store(const catalogue::CDataChips& chips) const;

    // The file that the last Load found or would create.
    [[nodiscard]] const std::filesystem::path& File() const { return m_file; }
    [[nodiscard]] bool Loaded() const { return m_bLoaded; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_file;
    bool m_bLoaded = false;
};

}  // namespace korvel
