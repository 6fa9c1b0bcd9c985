// LOAD and SAVE of the programmer page's image from the command line, for a test that checks them
// against an Intel HEX reader and writer that is not ours:
//     hex_file_tool save IMAGE OUT.hex             the raw bytes of IMAGE saved as Intel HEX
//     hex_file_tool load IN.hex SIZE FILL OUT      a SIZE-byte image of FILL bytes, IN.hex loaded into it,
//                                                  written raw to OUT; the load's message on standard output
// Exit status 0 when the load or save succeeded, 1 when it was refused, 2 on wrong arguments.

// Project
#include "common/atomic_file.h"
#include "programmer/buffer_file.h"

// Standard
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

int Save(const std::string& imageFile, const std::string& hexFile) {
    std::error_code error;
    const std::optional<std::string> bytes = fileio::ReadWholeFile(imageFile, &error);
    if (!bytes) {
        std::cerr << imageFile << ": " << error.message() << '\n';
        return 2;
    }
    const std::vector<std::uint8_t> image(bytes->begin(), bytes->end());
    const programmer::BufferFileResult result = programmer::SaveBufferFile(hexFile, image);
    if (!result.ok) std::cerr << result.message << '\n';
    return result.ok ? 0 : 1;
}

int Load(const std::string& hexFile, std::size_t size, std::uint8_t fill, const std::string& imageFile) {
    std::vector<std::uint8_t> image(size, fill);
    const programmer::BufferFileResult result = programmer::LoadBufferFile(hexFile, image);
    std::cout << result.message << '\n';
    if (!result.ok) return 1;
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    if (const std::error_code error = fileio::WriteFileAtomically(imageFile, bytes)) {
        std::cerr << imageFile << ": " << error.message() << '\n';
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 3 && arguments[0] == "save") return Save(arguments[1], arguments[2]);
    if (arguments.size() == 5 && arguments[0] == "load") {
        return Load(arguments[1], std::strtoul(arguments[2].c_str(), nullptr, 0),
                    static_cast<std::uint8_t>(std::strtoul(arguments[3].c_str(), nullptr, 0)), arguments[4]);
    }
    std::cerr << "usage: hex_file_tool save IMAGE OUT.hex | load IN.hex SIZE FILL OUT\n";
    return 2;
}
