/*
 * Accepts only full-length sample blocks and runs the callback once one is stored.
 */
#include "control/sweep_page_data.h"

namespace control {

void CSweepPageData::StoreBlock(std::span<const std::uint8_t> samples) {
    // Any other length leaves the previous sweep in place.
    if (samples.size() != protocol::SWEEP_REPLY_BYTES) return;
    m_data.StoreBlock(samples.first<protocol::SWEEP_REPLY_BYTES>());
    m_bHasBlock = true;
}

void CSweepPageData::DrawResponse() {
    if (m_bHasBlock && m_show) m_show();
}

}  // namespace control
