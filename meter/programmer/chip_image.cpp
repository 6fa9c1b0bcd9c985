#include "programmer/chip_image.h"

// Standard
#include <algorithm>

namespace programmer {

void CChipImage::Fit(const std::string& chipName, std::size_t size) {
    m_strChipName = chipName;
    m_bHasChip = !chipName.empty();
    // resize value-initialises what it adds: the zeros that a chip switched back to starts with.
    m_bytes.resize(size);
    m_unchanged.resize(size);
    m_history.Fit(size);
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
