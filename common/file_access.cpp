/*
 * Opens a file only when it is a regular one within a size limit, and words the messages for
 * failures. OpenRegularFile applies the same refusal test to the path and then to the descriptor,
 * and reports through std::error_code, either with the system's error or with one from the
 * category defined here. The text functions turn such an error, or a ready reason, into one
 * sentence.
 */
#include "common/file_access.h"

// system
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Standard
#include <cerrno>

namespace fileio {

namespace {

class FileErrorCategoryImpl final : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "fileio"; }
    [[nodiscard]] std::string message(int value) const override {
        switch (static_cast<FileError>(value)) {
        case FileError::NotRegularFile:
            return "Not a regular file";
        case FileError::TooLarge:
            return "File too large to read";
        }
        return "Unknown file error";
    }
};

// Must be called straight after the failed call, before anything else can change errno.
std::error_code LastError() { return {errno, std::generic_category()}; }

// Why a file of this kind or size is not opened; none for a regular file within the limit.
std::error_code Refusal(const struct stat& info, std::uintmax_t maxBytes) {
    // The kind is tested first, so the size counts only for regular files. A file of exactly
    // `maxBytes` passes.
    if (const std::error_code kind = KindError(info.st_mode)) return kind;
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return make_error_code(FileError::TooLarge);
    return {};
}

std::string FileFailure(std::string_view doing, std::string_view file, std::string_view reason) {
    std::string text = "Cannot ";
    text += doing;
    text += " file ";
    text += file;
    text += ": ";
    text += reason;
    return text;
}

}  // namespace

const std::error_category& FileErrorCategory() {
    // Error codes compare their categories by address, so there must be just this one instance.
    static const FileErrorCategoryImpl category;
    return category;
}

std::error_code make_error_code(FileError error) { return {static_cast<int>(error), FileErrorCategory()}; }

std::error_code KindError(unsigned mode) {
    if (S_ISDIR(mode)) return std::make_error_code(std::errc::is_a_directory);
    if (!S_ISREG(mode)) return make_error_code(FileError::NotRegularFile);
    return {};
}

std::error_code OpenRegularFile(const std::filesystem::path& path, int flags, RegularFile& file,
                                std::uintmax_t maxBytes) {
    // Looked at before it is opened. A file that is missing is the open's to report, or to make.
    struct stat info {};
    // With O_CREAT, any failure of stat is left for the open to settle.
    if (::stat(path.c_str(), &info) == 0) {
        if (const std::error_code refusal = Refusal(info, maxBytes)) return refusal;
    } else if ((flags & O_CREAT) == 0) {
        return LastError();
    }
    // O_NONBLOCK keeps the open from waiting if a pipe has taken the path since the stat, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return LastError();
    std::error_code error;
    // This refills `info` from the opened file, so the size handed out below belongs to the
    // descriptor and not to the earlier look at the path.
    if (::fstat(fd, &info) != 0) {
        error = LastError();
    } else if (const std::error_code refusal = Refusal(info, maxBytes)) {
        error = refusal;
    } else if (const int status = ::fcntl(fd, F_GETFL);
               status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        error = LastError();
    }
    // The error was stored before the close, which may change errno. `file` is left untouched on
    // failure, so the caller has nothing to close.
    if (error) {
        ::close(fd);
        return error;
    }
    file = {fd, static_cast<std::uintmax_t>(info.st_size)};
    return {};
}

std::string CannotReadText(std::string_view file, std::string_view reason) { return FileFailure("read", file, reason); }

std::string CannotWriteText(std::string_view file, std::string_view reason) {
    return FileFailure("write", file, reason);
}

std::string CannotReadText(const std::filesystem::path& file, const std::error_code& error) {
    return CannotReadText(file.native(), error.message());
}

std::string CannotWriteText(const std::filesystem::path& file, const std::error_code& error) {
    return CannotWriteText(file.native(), error.message());
}

}  // namespace fileio
