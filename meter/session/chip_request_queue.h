#pragma once

// The programmer's requests on their way to the state machine. Each is posted, so it reaches the state
// machine after the handler in progress has returned (a verify read asked for from the page's OnVerify
// comes after the write has been dealt with), and carries a copy of its bytes. Until it has arrived it
// counts as a chip exchange that runs: a page that asks again meanwhile would have its request dropped.

// Project
#include "programmer/chip_requests.h"
#include "session/link_session.h"

// Standard
#include <cstdint>
#include <functional>
#include <span>

namespace control {
class CProtocolEngine;
}

namespace session {

class CChipRequestQueue final : public programmer::IChipRequests {
public:
    // `changed` (may be empty) is called whenever ChipExchangeRunning may have changed.
    CChipRequestQueue(control::CProtocolEngine& engine, PostEvent post, std::function<void()> changed = {});

    void RequestChipRead(std::span<const std::uint8_t> block) override;
    void RequestChipWrite(std::span<const std::uint8_t> block) override;
    void RequestFwUpgrade(std::span<const std::uint8_t> image) override;
    [[nodiscard]] bool ChipExchangeRunning() const override;

private:
    void Post(std::function<void(control::CProtocolEngine&)> request);
    void Changed();

    control::CProtocolEngine& m_engine;
    PostEvent m_post;
    std::function<void()> m_changed;
    // Requests posted and not yet handed to the state machine.
    int m_nPosted = 0;
};

}  // namespace session
