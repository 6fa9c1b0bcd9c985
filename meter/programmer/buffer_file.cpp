#include "programmer/buffer_file.h"

// Project
#include "common/atomic_file.h"
#include "programmer/hex_file.h"

// Standard
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace programmer {

namespace {

BufferFileResult LoadBinaryFile(const std::filesystem::path& file, std::span<std::uint8_t> image) {
    std::error_code error;
    const std::optional<std::string> content = fileio::ReadWholeFile(file, &error);
    if (!content) return BufferFileResult::Failed(CannotReadText(file, error));
    const std::size_t used = std::min(content->size(), image.size());
    std::transform(content->begin(), content->begin() + static_cast<std::ptrdiff_t>(used), image.begin(),
                   [](char byte) { return static_cast<std::uint8_t>(byte); });
    return {};
}

BufferFileResult SaveBinaryFile(const std::filesystem::path& file, std::span<const std::uint8_t> image) {
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    if (const std::error_code error = fileio::WriteFileAtomically(file, bytes))
        return BufferFileResult::Failed(CannotWriteText(file, error));
    return {};
}

}  // namespace

bool IsBinaryFileName(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    return extension == "bin" || extension == "BIN";
}

BufferFileResult LoadBufferFile(const std::filesystem::path& file, std::span<std::uint8_t> image) {
    if (image.empty()) return {};
    return IsBinaryFileName(file) ? LoadBinaryFile(file, image) : LoadHexFile(file, image);
}

BufferFileResult SaveBufferFile(const std::filesystem::path& file, std::span<const std::uint8_t> image) {
    return IsBinaryFileName(file) ? SaveBinaryFile(file, image) : SaveHexFile(file, image);
}

}  // namespace programmer
