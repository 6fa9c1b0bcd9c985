/*
 * Keeps the content of a simulated memory chip, in an image file or, without one, in m_memory.
 * Read and Write both start from Content, which loads the file anew, so changes made to it between
 * calls are seen. Write merges the new bytes into that content and stores the whole again.
 */
#include "instrument-sim/chip_socket.h"

// Project
#include "common/atomic_file.h"

// Standard
#include <algorithm>
#include <string>

namespace sim {

CChipSocket::CChipSocket(std::optional<std::filesystem::path> imageFile, bool writeProtected)
    : m_imageFile(std::move(imageFile)), m_writeProtected(writeProtected) {}

std::vector<std::uint8_t> CChipSocket::Content() const {
    if (!m_imageFile) return m_memory;
    const std::optional<std::string> file = fileio::ReadWholeFile(*m_imageFile);
    if (!file) return {};
    return {file->begin(), file->end()};
}

std::vector<std::uint8_t> CChipSocket::Read(std::size_t size) const {
    std::vector<std::uint8_t> chip = Content();
    // Cuts a longer image as well as padding a shorter one.
    chip.resize(size, ERASED_BYTE);
    return chip;
}

bool CChipSocket::Write(std::span<const std::uint8_t> bytes) {
    if (m_writeProtected) return true;
    std::vector<std::uint8_t> chip = Content();
    // Only grows: shrinking to the written length would lose the rest of a larger image.
    if (chip.size() < bytes.size()) chip.resize(bytes.size(), ERASED_BYTE);
    std::copy(bytes.begin(), bytes.end(), chip.begin());
    if (!m_imageFile) {
        m_memory = std::move(chip);
        return true;
    }
    // The result of WriteFileAtomically tests true on failure, hence the negation.
    return !fileio::WriteFileAtomically(*m_imageFile, std::string(chip.begin(), chip.end()));
}

}  // namespace sim
