#include "programmer/file_result.h"

namespace programmer {

std::string CannotReadText(const std::filesystem::path& file, const std::error_code& error) {
    return "Cannot read file " + file.string() + ": " + error.message();
}

std::string CannotWriteText(const std::filesystem::path& file, const std::error_code& error) {
    return "Cannot write file " + file.string() + ": " + error.message();
}

}  // namespace programmer
