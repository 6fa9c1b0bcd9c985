#pragma once

// The serial memory in the instrument's socket. With an image file the chip is that file, read at every
// chip read and replaced at every completed write, so that its content outlives the simulator and can be
// prepared or inspected by hand.

// Standard
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// What an unprogrammed memory reads.
inline constexpr std::uint8_t ERASED_BYTE = 0xFF;

class CChipSocket {
public:
    CChipSocket(std::optional<std::filesystem::path> imageFile, bool writeProtected);

    // The first `size` bytes of the chip; erased bytes where the image ends earlier, or where the image
    // file is missing or unreadable.
    [[nodiscard]] std::vector<std::uint8_t> Read(std::size_t size) const;
    // Programs the chip from address 0; the rest of a larger image stays. False when the image could
    // not be stored. A write-protected chip takes the bytes and keeps its content.
    [[nodiscard]] bool Write(std::span<const std::uint8_t> bytes);

private:
    [[nodiscard]] std::vector<std::uint8_t> Content() const;

    std::optional<std::filesystem::path> m_imageFile;
    bool m_writeProtected;
    std::vector<std::uint8_t> m_memory;
};

}  // namespace sim
