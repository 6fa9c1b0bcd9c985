/*
 * Words a failed file read for the user: a file over the size limit gets a reason that names the
 * limit, and other errors keep the wording of fileio.
 */
#include "programmer/file_result.h"

// Project
#include "common/file_access.h"

namespace programmer {

std::string CannotReadText(const std::filesystem::path& file, const std::error_code& error) {
    if (error == fileio::FileError::TooLarge) {
        const std::string reason = std::string("it is larger than ") + LARGEST_FILE_READ_TEXT +
                                   ", far more than any chip or firmware takes, and was not read.";
        return fileio::CannotReadText(file.string(), reason);
    }
    return fileio::CannotReadText(file, error);
}

}  // namespace programmer
