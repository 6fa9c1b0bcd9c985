#pragma once

// Whole-file reads and crash-safe whole-file replacement.
//
// A replacement writes a temporary file in the target's folder, flushes it to disk and renames it over
// the target, so a reader sees either the old file or the new one, never a half-written one.
//
// Only regular files are read or written (see file_access.h): a named pipe, a device or a folder in the
// file's place is an error.

// Project
#include "common/file_access.h"

// Standard
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace fileio {

// The whole file as bytes; nullopt when it cannot be opened or read (the error is stored when given).
// A folder is refused with the system's "Is a directory", any other file that is not a regular file with
// FileError::NotRegularFile, a file of more than `maxBytes` with FileError::TooLarge (also one that grows
// beyond them while it is read), having read no more than that.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                                       std::error_code* error = nullptr,
                                                       std::uintmax_t maxBytes = kNoSizeLimit);

// Replaces `path` with `content` atomically. `beforeRename` runs after the temporary file is complete
// and before it replaces the target; it exists so that a crash at that moment can be reproduced.
//
// A symbolic link is followed to the end of its chain and its final target is replaced (or created, when
// its folder exists); the links stay as they are. A chain that cannot be followed (a loop, a missing
// folder) is an error and nothing is written. The replaced file keeps its permission bits; a new file
// gets 0666 less the umask.
//
// A save that was killed before its rename leaves its temporary file (".<name>.XXXXXX") behind; the next
// successful save of the same file removes such files, except those of saves that are still running.
//
// When the folder refuses a temporary file but the file exists and may be written, the file is written
// in place instead (without `beforeRename`); that write is not crash-safe.
// The file that a write of `path` replaces: the end of its chain of symbolic links (which need not exist
// yet), or `path` itself when the chain cannot be followed (WriteFileAtomically then refuses it).
[[nodiscard]] std::filesystem::path ReplacedFile(const std::filesystem::path& path);

// Writes all of `content` to `fd`, going on after interruptions and short writes; false with errno set
// when the system refuses.
[[nodiscard]] bool WriteAll(int fd, std::string_view content);

[[nodiscard]] std::error_code WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                                  const std::function<void()>& beforeRename = {});

}  // namespace fileio
