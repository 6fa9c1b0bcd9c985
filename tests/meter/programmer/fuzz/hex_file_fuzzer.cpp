// Fuzz target for loading a hex buffer file (Intel HEX or S-record): the input is the file. It is loaded
// into the smallest chip's image and into the largest, and the two loads must agree: a refused file is
// refused for both and leaves both images exactly as they were; an accepted one fills the small image as
// it fills the first bytes of the large one, and leaves out at least as many bytes.

// Project
#include "programmer/hex_file.h"

// Standard
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// System
#include <unistd.h>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

constexpr std::uint8_t kUntouched = 0xA5;

// One file for the whole run, since the loader reads from a path: writing it is cheaper than making a
// folder per input. It goes when the run ends normally.
class InputFile {
public:
    InputFile()
        : m_path(std::filesystem::temp_directory_path() / ("meter-hex-fuzz-" + std::to_string(::getpid()) + ".hex")) {}
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::filesystem::path& Write(const std::uint8_t* data, std::size_t size) {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        Require(static_cast<bool>(out.flush()));
        return m_path;
    }

private:
    std::filesystem::path m_path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static InputFile file;
    const std::filesystem::path& path = file.Write(data, size);

    std::vector<std::uint8_t> small(256, kUntouched);
    std::vector<std::uint8_t> large(65535, kUntouched);
    const programmer::BufferFileResult smallResult = programmer::LoadHexFile(path, small);
    const programmer::BufferFileResult largeResult = programmer::LoadHexFile(path, large);

    Require(smallResult.ok == largeResult.ok);
    if (!smallResult.ok) {
        const auto untouched = [](const std::vector<std::uint8_t>& image) {
            return std::all_of(image.begin(), image.end(), [](std::uint8_t byte) { return byte == kUntouched; });
        };
        Require(untouched(small) && untouched(large));
        Require(smallResult.message.find(path.string()) != std::string::npos);
        Require(largeResult.message.find(path.string()) != std::string::npos);
        return 0;
    }
    Require(std::equal(small.begin(), small.end(), large.begin()));
    Require(smallResult.bytesLeftOut >= largeResult.bytesLeftOut);
    Require(smallResult.bytesLeftOut == 0 || !smallResult.message.empty());
    return 0;
}
