#pragma once

// Opening a file that has to be a regular file, and the words for a file that could not be read or written.
//
// A named pipe, a device or a folder in the file's place is refused, found before anything is opened that
// could block (a pipe's open waits for the other end) or have side effects (a serial device's open raises
// its modem lines), and found again through the descriptor: something else may have taken the file's place
// in between.

// Standard
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace fileio {

// Failures that the system has no error number for.
enum class FileError {
    NotRegularFile = 1,  // a named pipe, a device or a socket where a file is expected
    TooLarge = 2,        // larger than the reader's limit
};

[[nodiscard]] const std::error_category& FileErrorCategory();
[[nodiscard]] std::error_code make_error_code(FileError error);

// No limit on the size of a file.
inline constexpr std::uintmax_t kNoSizeLimit = std::numeric_limits<std::uintmax_t>::max();

// Why a file of this kind (a stat mode) is not opened: the system's "Is a directory" for a folder,
// FileError::NotRegularFile for anything else that is not a regular file, none for a regular file.
[[nodiscard]] std::error_code KindError(unsigned mode);

struct RegularFile {
    int fd = -1;  // the caller's to close
    std::uintmax_t size = 0;
};

// Opens `path` with the open flags `flags` (O_RDONLY, O_WRONLY | O_APPEND | O_CREAT, ...; a file that
// O_CREAT makes gets 0666 less the umask). A folder is refused with the system's "Is a directory", any
// other file that is not a regular file with FileError::NotRegularFile, a file of more than `maxBytes`
// with FileError::TooLarge. The open itself never waits; the descriptor then reads and writes as any
// other, waiting where the system makes it wait.
[[nodiscard]] std::error_code OpenRegularFile(const std::filesystem::path& path, int flags, RegularFile& file,
                                              std::uintmax_t maxBytes = kNoSizeLimit);

// "Cannot read file <file>: <reason>" and "Cannot write file <file>: <reason>", as every window and the
// command line word them.
[[nodiscard]] std::string CannotReadText(std::string_view file, std::string_view reason);
[[nodiscard]] std::string CannotWriteText(std::string_view file, std::string_view reason);
// The same with the reason that `error` gives.
[[nodiscard]] std::string CannotReadText(const std::filesystem::path& file, const std::error_code& error);
[[nodiscard]] std::string CannotWriteText(const std::filesystem::path& file, const std::error_code& error);

}  // namespace fileio

template <>
struct std::is_error_code_enum<fileio::FileError> : std::true_type {};
