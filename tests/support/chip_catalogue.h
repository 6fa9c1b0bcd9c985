#pragma once

// A chip catalogue written for a test: I2C chips of the given names and sizes, in the given order.

// Project
#include "catalogue/block_rules.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/data_chips.h"

// Standard
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct CatalogueChip {
    std::string name;
    std::uint32_t length;
};

[[nodiscard]] inline catalogue::CDataChips MakeCatalogue(const std::vector<CatalogueChip>& chips) {
    catalogue::CDataChips catalogue;
    for (const CatalogueChip& chip : chips) {
        catalogue::I2cSettings settings = catalogue::DefaultI2cSettings();
        settings.length = chip.length;
        catalogue.AddEmpty();
        (void)catalogue.SetChip(catalogue.GetCount() - 1, chip.name, *catalogue::BuildI2cBlock(settings).params);
    }
    return catalogue;
}

// Writes "progr.ini" into `folder`; false when it could not be written.
[[nodiscard]] inline bool WriteCatalogue(const std::filesystem::path& folder, const std::vector<CatalogueChip>& chips) {
    return catalogue::StoreCatalogueFile(folder / catalogue::CATALOGUE_FILE_NAME, MakeCatalogue(chips)).ok;
}

}  // namespace testsupport
