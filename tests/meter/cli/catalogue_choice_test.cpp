/*
 * Writes a small chip catalogue into a temporary folder and looks chips up in it by name through
 * ChooseChip, checking the status, size and error text that come back. A name that fits no single
 * chip has to end in an error with size 0, not in the nearest entry.
 */
#include "cli/catalogue_choice.h"

#include "cli/exit_status.h"
#include "support/chip_catalogue.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace metercli {
namespace {

TEST(CatalogueChoice, AChipIsChosenByItsNameAndNeverGuessed) {
    const testsupport::TempFolder folder;
    // X1 and x1 differ only in case and Twin stands twice, so a lookup can meet an exact match, a
    // match in another case and a tie.
    ASSERT_TRUE(testsupport::WriteCatalogue(folder.Path(), {{"24C02", 256}, {"93C46 (8 bit)", 128}, {"X1", 16},
                                                            {"x1", 32}, {"Twin", 64}, {"Twin", 128}}));
    const std::filesystem::path file = folder.Path() / "progr.ini";
    const struct {
        const char* name;
        int status;
        unsigned size;
    } cases[] = {
        {"24C02", 0, 256},       {"24c02", 0, 256},      {"93C46 (8 bit)", 0, 128},
        {"X1", 0, 16},           {"x1", 0, 32},          // an exact name before one in another case
        {"93C46", EXIT_USAGE, 0}, {"Twin", EXIT_USAGE, 0}, {"twin", EXIT_USAGE, 0},
    };
    for (const auto& c : cases) {
        const ChosenChip chosen = ChooseChip(c.name, file);
        EXPECT_EQ(chosen.status, c.status) << c.name << ": " << chosen.error;
        EXPECT_EQ(chosen.size, c.size) << c.name;
    }
    EXPECT_EQ(ChooseChip("Twin", file).error,
              "The catalogue " + file.string() + " has 2 chips named Twin: rename all but one with Korvel.");
    EXPECT_EQ(ChooseChip("24C02", folder.Path() / "missing.ini").status, EXIT_FILE);
}

}  // namespace
}  // namespace metercli
