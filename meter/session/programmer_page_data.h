#pragma once

// The programmer as the state machine sees it without a window: the session's chip image, which a read fills
// and a write sends, and what follows the end of each. meter-cli's chip jobs and the SCPI device program
// chips with it; the main window's programmer page answers for itself.

// Project
#include "session/protocol_host.h"
#include "programmer/chip_image.h"

// Standard
#include <functional>

namespace session {

class CProgrammerPageData final : public control::IProgrammerPageData {
public:
    // The image is the session's and outlives this.
    explicit CProgrammerPageData(programmer::CChipImage& image) : m_image(image) {}

    // Called when a read has filled the image (the bytes it replaced are set aside, see CChipImage), and
    // when a write has ended well and wants its verify.
    void OnRead(std::function<void()> done) { m_readDone = std::move(done); }
    void OnWritten(std::function<void()> written) { m_written = std::move(written); }

    [[nodiscard]] std::span<std::uint8_t> ChipBuffer() override { return m_image.Buffer(); }
    void OnReadDone() override {
        if (m_readDone) m_readDone();
    }
    void OnVerify() override {
        if (m_written) m_written();
    }

private:
    programmer::CChipImage& m_image;
    std::function<void()> m_readDone;
    std::function<void()> m_written;
};

}  // namespace session
