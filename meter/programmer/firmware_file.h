#pragma once

// The firmware image that UPGRADE sends: the chosen file's bytes exactly as they are, since the
// instrument's loader reads the hex records itself; but only once the whole file has been checked.

// Standard
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace programmer {

struct FirmwareFile {
    bool ok = false;
    std::string message;  // on failure what went wrong, naming the file
    std::vector<std::uint8_t> bytes;
};

// The whole file. A file that cannot be read (a pipe, a device or a folder among them, refused without
// waiting) fails with the system's reason, an empty one because there would be nothing to send, and one
// that is not Intel HEX as the loader takes it with the first line at fault (CheckFirmwareHex).
[[nodiscard]] FirmwareFile ReadFirmwareFile(const std::filesystem::path& file);

}  // namespace programmer
