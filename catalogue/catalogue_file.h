#pragma once

// The catalogue file on disk. Its name is matched without regard to case, as the file was named on systems
// that do not tell case apart, so that both programs use one and the same file whatever its spelling.

#include "catalogue/catalogue_result.h"

#include <filesystem>
#include <string_view>

namespace catalogue {

class CDataChips;

inline constexpr std::string_view CATALOGUE_FILE_NAME = "progr.ini";

// The catalogue file in `folder`: "progr.ini" when it exists, otherwise the first, in byte order of the
// names, of the regular files whose name equals "progr.ini" ignoring ASCII case; when there is none, the
// path of "progr.ini" to create.
[[nodiscard]] std::filesystem::path FindCatalogueFile(const std::filesystem::path& folder);

// Loads `file` into `chips`. A missing file is an empty catalogue and no error; a file that cannot be read
// (a named pipe or a device in its place among them) or is malformed is an error and leaves the catalogue
// empty.
[[nodiscard]] CatalogueResult LoadCatalogueFile(const std::filesystem::path& file, CDataChips& chips);

// Replaces `file` with the catalogue atomically: a reader sees the old file or the new one, never a part.
// A symbolic link is written through to its target. In a folder that refuses new files the file is
// written in place, which is not crash-safe (see fileio::WriteFileAtomically).
[[nodiscard]] CatalogueResult StoreCatalogueFile(const std::filesystem::path& file, const CDataChips& chips);

}  // namespace catalogue
