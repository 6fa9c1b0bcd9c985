#include "cli/fresh_measurements.h"

// Project
#include "protocol/reply_payloads.h"

// Standard
#include <chrono>

namespace metercli {

void CFreshCounter::Want(counter::CounterChoices choices) {
    m_choices = choices;
    m_nWantedAfter = m_nSetups;
    m_bWanted = true;
}

int CFreshCounter::GateIndex() const {
    // Asked once per set-up, as it is sent.
    ++m_nSetups;
    return m_choices.gateIndex;
}

void CFreshCounter::StoreCount(std::span<const std::uint8_t, 3> countBytes, std::uint8_t gateIndex,
                               std::uint8_t inputIndex) {
    // The reply belongs to the latest set-up: the next is sent only after it has been stored.
    if (!m_bWanted || m_nSetups <= m_nWantedAfter) return;
    const counter::CounterChoices measuredWith{gateIndex, inputIndex};
    if (measuredWith != m_choices) return;
    m_bWanted = false;
    m_taken({std::chrono::system_clock::now(), protocol::CountFromBytes(countBytes), measuredWith});
}

void CFreshSweep::Want(const afm::CSweepSettings& settings) {
    m_settings = settings;
    m_nWantedAfter = m_nSetups;
    m_bWanted = true;
}

std::array<std::uint8_t, 8> CFreshSweep::SweepParameterBytes() const {
    ++m_nSetups;
    return m_settings.SweepParameterBytes();
}

void CFreshSweep::StoreBlock(std::span<const std::uint8_t> samples) {
    if (!m_bWanted || m_nSetups <= m_nWantedAfter || samples.size() != protocol::SWEEP_REPLY_BYTES) return;
    m_bWanted = false;
    m_data.StoreBlock(samples.first<protocol::SWEEP_REPLY_BYTES>());
    m_taken(m_data);
}

}  // namespace metercli
