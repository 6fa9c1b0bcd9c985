#pragma once

// What a LOAD or SAVE of the image tells the page, and the wording of file failures that the page shows
// as they are.

// Standard
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace programmer {

// The largest file that LOAD or UPGRADE reads. The largest chip (64 KiB) makes a hex file of 180 KiB and
// the instrument's firmware files are smaller still, so a larger file was chosen by mistake. It is refused
// before it is read: a 2 GB file held the window up for half a minute and took gigabytes, while a hex file
// of this size loads in about 0.3 s.
inline constexpr std::uintmax_t LARGEST_FILE_READ = std::uintmax_t{4} << 20;
inline constexpr const char* LARGEST_FILE_READ_TEXT = "4 MiB";

// Addresses first to last of the image, both included.
struct AddressRange {
    std::size_t first = 0;
    std::size_t last = 0;
    bool operator==(const AddressRange&) const = default;
};

struct BufferFileResult {
    bool ok = true;
    // On failure what went wrong, naming the file; on success empty, or what the user should still be told
    // (bytes that did not fit the chip).
    std::string message;
    // Bytes of a hex file at or past the end of the image, which were not loaded.
    std::size_t bytesLeftOut = 0;
    // The addresses of the image that a hex file gave no byte, which kept their bytes.
    std::vector<AddressRange> kept;

    [[nodiscard]] static BufferFileResult Failed(std::string why) { return {false, std::move(why), 0, {}}; }
};

// "Cannot read file <file>: <the system's reason>", or for a file over LARGEST_FILE_READ, what the limit is.
// A file that cannot be written is worded by fileio::CannotWriteText.
[[nodiscard]] std::string CannotReadText(const std::filesystem::path& file, const std::error_code& error);

}  // namespace programmer
