/*
 * Finds the catalogue file in a folder and moves its content between disk and a CDataChips. The
 * format itself is left to the Load and Store of CDataChips; this code adds the file access and
 * turns system errors into messages that name the path.
 */
#include "catalogue/catalogue_file.h"

#include "common/ascii_case.h"
#include "common/atomic_file.h"
#include "catalogue/data_chips.h"

#include <optional>
#include <string>
#include <system_error>

namespace catalogue {

namespace {

[[nodiscard]] CatalogueResult FileError(const std::filesystem::path& file, std::string_view action,
                                        const std::error_code& error) {
    return CatalogueResult::Failure(std::string(action) + " " + file.string() + ": " + error.message());
}

}  // namespace

std::filesystem::path FindCatalogueFile(const std::filesystem::path& folder) {
    const std::filesystem::path exact = folder / CATALOGUE_FILE_NAME;
    std::error_code error;
    if (std::filesystem::is_regular_file(exact, error)) return exact;

    // Directory order is unspecified, so the smallest name is kept to make the choice repeatable.
    // A folder that cannot be listed ends the loop and falls back to the exact name.
    std::optional<std::string> found;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        // Kept apart from `error`, which would end the loop: an entry whose type cannot be read is
        // merely skipped.
        std::error_code typeError;
        if (!text::EqualIgnoringAsciiCase(name, CATALOGUE_FILE_NAME) || !entries->is_regular_file(typeError)) continue;
        if (!found || name < *found) found = name;
    }
    return found ? folder / *found : exact;
}

CatalogueResult LoadCatalogueFile(const std::filesystem::path& file, CDataChips& chips) {
    chips.Clear();
    std::error_code error;
    const std::optional<std::string> content = fileio::ReadWholeFile(file, &error);
    if (!content) {
        if (error == std::errc::no_such_file_or_directory) return CatalogueResult::Success();
        return FileError(file, "cannot read", error);
    }
    return chips.Load(std::string_view(*content));
}

CatalogueResult StoreCatalogueFile(const std::filesystem::path& file, const CDataChips& chips) {
    std::string content;
    // Serialised in memory first, so a catalogue that cannot be stored leaves the file untouched.
    CatalogueResult result = chips.Store(content);
    if (!result) return result;
    if (const std::error_code error = fileio::WriteFileAtomically(file, content)) {
        return FileError(file, "cannot write", error);
    }
    return result;
}

}  // namespace catalogue
