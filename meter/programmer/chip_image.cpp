#include "programmer/chip_image.h"

// Standard
#include <algorithm>
#include <utility>

namespace programmer {

void CChipImage::Fit(const std::string& chipName, std::size_t size) {
    m_strChipName = chipName;
    m_bHasChip = !chipName.empty();
    const std::size_t old = m_bytes.size();
    const auto from = [](std::vector<std::uint8_t>& bytes, std::size_t at) {
        return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    };
    if (size < old) {
        std::vector<std::uint8_t> cut = from(m_bytes, size);
        std::vector<std::uint8_t> cutUnchanged = from(m_unchanged, size);
        // A trip to a smaller chip and back must not take typed bytes with it; bytes as they were read,
        // loaded or saved can be had again.
        if (cut != cutUnchanged || !m_beyond.empty()) {
            cut.insert(cut.end(), m_beyond.begin(), m_beyond.end());
            cutUnchanged.insert(cutUnchanged.end(), m_beyondUnchanged.begin(), m_beyondUnchanged.end());
            m_beyond = std::move(cut);
            m_beyondUnchanged = std::move(cutUnchanged);
        }
    }
    // resize value-initialises what it adds: the zeros that a chip switched back to starts with.
    m_bytes.resize(size);
    m_unchanged.resize(size);
    // The history keeps its steps within the new size; bytes kept past a smaller chip come back without one,
    // as they were.
    m_history.Fit(size);
    if (size > old && !m_beyond.empty()) {
        const auto back = static_cast<std::ptrdiff_t>(std::min(size - old, m_beyond.size()));
        std::copy(m_beyond.begin(), m_beyond.begin() + back, m_bytes.begin() + static_cast<std::ptrdiff_t>(old));
        std::copy(m_beyondUnchanged.begin(), m_beyondUnchanged.begin() + back,
                  m_unchanged.begin() + static_cast<std::ptrdiff_t>(old));
        m_beyond.erase(m_beyond.begin(), m_beyond.begin() + back);
        m_beyondUnchanged.erase(m_beyondUnchanged.begin(), m_beyondUnchanged.begin() + back);
    }
}

void CChipImage::ForgetBeyondChip() {
    m_beyond.clear();
    m_beyondUnchanged.clear();
}

void CChipImage::Assign(std::span<const std::uint8_t> bytes, const SEditNote& note) {
    if (bytes.size() != m_bytes.size()) return;
    m_history.Record(m_bytes, bytes, note);
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin());
}

void CChipImage::KeepRead(const SEditPlace& before) {
    // The view shows the chip from its first byte, nothing selected.
    m_history.Record(m_aside, m_bytes, {EEditKind::Read, before, {}});
}

void CChipImage::BeginRead(EChipRead purpose) {
    m_aside = m_bytes;
    m_eReadPurpose = purpose;
    m_strReadChip = m_strChipName;
}

void CChipImage::PutBack() {
    m_aside.resize(m_bytes.size(), 0);
    m_bytes = m_aside;
}

}  // namespace programmer
