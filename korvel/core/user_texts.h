#pragma once

// The sentences Korvel shows in its message boxes, apart from the field messages.

#include "catalogue/catalogue_result.h"

#include <filesystem>
#include <string>

namespace korvel {

inline constexpr const char* PROGRAM_CAPTION = "Korvel";

// Asked before a chip is deleted: "You sure of removing 24C02".
[[nodiscard]] std::string RemovalQuestion(const std::string& chipName);

// The catalogue file could not be read (or is malformed): which file, what is wrong with it, and that
// Korvel will not write over it.
[[nodiscard]] std::string LoadFailureText(const std::filesystem::path& file,
                                          const catalogue::CatalogueResult& result);

// A confirmed change did not reach the file.
[[nodiscard]] std::string StoreFailureText(const catalogue::CatalogueResult& result);

// The settings describe a chip that the block cannot hold; `reason` is the block rules' message.
[[nodiscard]] std::string BlockRefusalText(const std::string& reason);

}  // namespace korvel
