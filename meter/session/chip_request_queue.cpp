/*
 * Wraps each programmer request in a closure that owns its bytes, since the caller's span may be
 * gone when it runs, and sends it through Post, which counts it until then.
 */
#include "session/chip_request_queue.h"

// Project
#include "session/protocol_engine.h"

// Standard
#include <utility>
#include <vector>

namespace session {

CChipRequestQueue::CChipRequestQueue(control::CProtocolEngine& engine, PostEvent post, std::function<void()> changed)
    : m_engine(engine), m_post(std::move(post)), m_changed(std::move(changed)) {}

void CChipRequestQueue::RequestChipRead(std::span<const std::uint8_t> block) {
    Post([bytes = std::vector(block.begin(), block.end())](control::CProtocolEngine& engine) { engine.OnChipRead(bytes); });
}

void CChipRequestQueue::RequestChipWrite(std::span<const std::uint8_t> block) {
    Post([bytes = std::vector(block.begin(), block.end())](control::CProtocolEngine& engine) { engine.OnChipWrite(bytes); });
}

void CChipRequestQueue::RequestFwUpgrade(std::span<const std::uint8_t> image) {
    Post([bytes = std::vector(image.begin(), image.end())](control::CProtocolEngine& engine) { engine.OnFwUpgrade(bytes); });
}

bool CChipRequestQueue::ChipExchangeRunning() const { return m_nPosted > 0 || m_engine.ProgrammerBusy(); }

void CChipRequestQueue::Post(std::function<void(control::CProtocolEngine&)> request) {
    // Counted before posting, so the closure finds its own request in the count whenever it runs.
    ++m_nPosted;
    Changed();
    m_post([this, request = std::move(request)] {
        // Taken off first, so that during the request ChipExchangeRunning rests on the engine and
        // on other requests still posted: with two posted, the first leaves 1.
        --m_nPosted;
        request(m_engine);
        Changed();
    });
}

void CChipRequestQueue::Changed() {
    if (m_changed) m_changed();
}

}  // namespace session
