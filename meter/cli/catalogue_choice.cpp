/*
 * Looks up chips by name or pattern in a catalogue file, either the one the caller names or one
 * found by searching. Both public functions load the catalogue afresh on each call and then work
 * on that copy. A failed load is an error for both, but finding no catalogue refuses a choice,
 * while a listing merely comes back empty with a note.
 */
#include "cli/catalogue_choice.h"

// Project
#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_location.h"
#include "catalogue/data_chips.h"
#include "cli/exit_status.h"
#include "common/ascii_case.h"
#include "common/file_access.h"
#include "programmer/chip_choice.h"

// Standard
#include <vector>

// System
#include <fnmatch.h>

namespace metercli {

namespace {

// A non-empty error means the load failed. An empty error with exists false means the search found
// nothing, which is not a failure at this level; chips is worth reading only when exists is true
// and error is empty.
struct LoadedCatalogue {
    catalogue::CDataChips chips;
    std::filesystem::path file;
    bool exists = false;
    std::string error;
};

LoadedCatalogue LoadCatalogue(const std::filesystem::path& catalogueFile) {
    LoadedCatalogue loaded;
    if (!catalogueFile.empty()) {
        loaded.file = catalogueFile;
        std::error_code error;
        // The overload with an error code does not throw. A file that is simply absent leaves the
        // code clear, hence the fallback text below.
        loaded.exists = std::filesystem::exists(catalogueFile, error);
        if (!loaded.exists) {
            loaded.error = fileio::CannotReadText(catalogueFile.string(),
                                                  error ? error.message() : std::string("No such file or directory"));
            return loaded;
        }
    } else {
        const catalogue::CatalogueInUse inUse =
            catalogue::FindCatalogue(catalogue::CataloguePlacesOfThisProgram(std::filesystem::current_path()));
        loaded.file = inUse.file;
        loaded.exists = inUse.exists;
        if (!loaded.exists) return loaded;
    }
    const catalogue::CatalogueResult result = catalogue::LoadCatalogueFile(loaded.file, loaded.chips);
    if (!result) loaded.error = catalogue::Describe(result);
    return loaded;
}

ChosenChip Refused(std::string error, int status) {
    ChosenChip refused;
    refused.error = std::move(error);
    refused.status = status;
    return refused;
}

std::string TypeName(const catalogue::CDataChips& chips, int index) {
    const std::uint8_t code = chips.GetTypeCode(index);
    std::string name = chips.GetTypeName(code);
    // A code without a name still gets a label: code 7 shows as "type 7".
    return name.empty() ? "type " + std::to_string(code) : name;
}

}  // namespace

ChosenChip ChooseChip(const std::string& name, const std::filesystem::path& catalogueFile) {
    LoadedCatalogue loaded = LoadCatalogue(catalogueFile);
    // The error goes first: a named file that is missing has exists false too, and would otherwise
    // get the message about the search.
    if (!loaded.error.empty()) return Refused(loaded.error, EXIT_FILE);
    if (!loaded.exists)
        return Refused("No chip catalogue was found (looked for progr.ini in the current folder, the user's and the "
                       "installed one): name one with --catalogue FILE.",
                       EXIT_USAGE);
    // The name as written, else as written in another case; two chips of one name are not guessed between.
    const auto matching = [&](bool exact) {
        std::vector<int> found;
        for (int candidate = 0; candidate < loaded.chips.GetCount(); ++candidate) {
            const std::string chip = loaded.chips.GetName(candidate);
            if (exact ? chip == name : text::EqualIgnoringAsciiCase(chip, name)) found.push_back(candidate);
        }
        return found;
    };
    std::vector<int> found = matching(true);
    // With chips ABC and abc, asking for abc finds one exact match, while Abc matches both here
    // and is refused below.
    if (found.empty()) found = matching(false);
    if (found.empty())
        return Refused("The catalogue " + loaded.file.string() + " has no chip named " + name +
                           " ('meter-cli chips' lists them).",
                       EXIT_USAGE);
    if (found.size() > 1)
        return Refused("The catalogue " + loaded.file.string() + " has " + std::to_string(found.size()) +
                           " chips named " + name + ": rename all but one with Korvel.",
                       EXIT_USAGE);
    const int index = found.front();
    ChosenChip chosen;
    const catalogue::ChipParams* params = loaded.chips.GetParams(index, chosen.name);
    // Null params are no error here: the chip is still returned, with params left as constructed.
    if (params) chosen.params = *params;
    chosen.size = loaded.chips.GetLength(index);
    return chosen;
}

ChipList ListChips(const std::string& pattern, const std::filesystem::path& catalogueFile) {
    const LoadedCatalogue loaded = LoadCatalogue(catalogueFile);
    ChipList list;
    if (!loaded.error.empty()) {
        list.error = loaded.error;
        return list;
    }
    if (!loaded.exists) {
        list.note = "no chip catalogue was found (looked for progr.ini in the current folder, the user's and the "
                    "installed one)";
        return list;
    }
    for (const programmer::ChipEntry& entry : programmer::SortedChipNames(loaded.chips)) {
        // fnmatch returns 0 for a match, and the pattern must cover the whole name: 24c* lists
        // 24C02, 24c alone does not.
        if (!pattern.empty() && ::fnmatch(pattern.c_str(), entry.name.c_str(), FNM_CASEFOLD) != 0) continue;
        list.chips.push_back({entry.name, TypeName(loaded.chips, entry.index), loaded.chips.GetLength(entry.index)});
    }
    return list;
}

}  // namespace metercli
