#pragma once

// Whole-file reads and crash-safe whole-file replacement.
//
// A replacement writes a temporary file in the target's folder, flushes it to disk and renames it over
// the target, so a reader sees either the old file or the new one, never a half-written one.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace fileio {

// The whole file as bytes; nullopt when it cannot be opened or read (the error is stored when given).
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                                       std::error_code* error = nullptr);

// Replaces `path` with `content` atomically. `beforeRename` runs after the temporary file is complete
// and before it replaces the target; it exists so that a crash at that moment can be reproduced.
[[nodiscard]] std::error_code WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                                  const std::function<void()>& beforeRename = {});

}  // namespace fileio
