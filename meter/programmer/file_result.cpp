#include "programmer/file_result.h"

// Project
#include "common/atomic_file.h"

namespace programmer {

std::string CannotReadText(const std::filesystem::path& file, const std::error_code& error) {
    if (error == fileio::FileError::TooLarge)
        return "Cannot read file " + file.string() + ": it is larger than " + LARGEST_FILE_READ_TEXT +
               ", far more than any chip or firmware takes, and was not read.";
    return "Cannot read file " + file.string() + ": " + error.message();
}

std::string CannotWriteText(const std::filesystem::path& file, const std::error_code& error) {
    return "Cannot write file " + file.string() + ": " + error.message();
}

}  // namespace programmer
