// Fuzz target for loading a hex buffer file (Intel HEX or S-record): the input is the file. It is loaded
// into the smallest chip's image and into the largest, and the two loads must agree: a refused file is
// refused for both and leaves both images exactly as they were; an accepted one fills the small image as
// it fills the first bytes of the large one, and leaves out at least as many bytes.

// Project
#include "programmer/hex_file.h"

// Standard
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::size_t kSmallChip = 256;
constexpr std::size_t kLargeChip = 65535;
const std::string kName = "input.hex";

// Compared with memcmp, which the fuzzer does not trace byte by byte: a traced loop over 64 KiB cost
// more than the load itself.
bool Untouched(const std::vector<std::uint8_t>& image) {
    static const std::vector<std::uint8_t> pristine(kLargeChip, kUntouched);
    return std::memcmp(image.data(), pristine.data(), image.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);

    std::vector<std::uint8_t> small(kSmallChip, kUntouched);
    std::vector<std::uint8_t> large(kLargeChip, kUntouched);
    const programmer::BufferFileResult smallResult = programmer::LoadHexText(content, kName, small);
    const programmer::BufferFileResult largeResult = programmer::LoadHexText(content, kName, large);

    Require(smallResult.ok == largeResult.ok);
    if (!smallResult.ok) {
        Require(Untouched(small) && Untouched(large));
        Require(smallResult.message.find(kName) != std::string::npos);
        Require(largeResult.message.find(kName) != std::string::npos);
        return 0;
    }
    Require(std::memcmp(small.data(), large.data(), small.size()) == 0);
    Require(smallResult.bytesLeftOut >= largeResult.bytesLeftOut);
    Require(smallResult.bytesLeftOut == 0 || !smallResult.message.empty());
    return 0;
}
