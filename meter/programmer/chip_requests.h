#pragma once

// What the programmer page asks of the window that runs the instrument's exchanges. The page never
// touches the link: it hands over a request and is called back when the exchange has ended. Each request
// is queued, like a posted message, and its bytes are taken as they are at the call, so the page may
// change or drop them afterwards.

// Standard
#include <cstdint>
#include <span>

namespace programmer {

class IChipRequests {
public:
    virtual ~IChipRequests() = default;
    // `block` is the chip's 12-byte parameter block. A read fills the page's chip buffer and then calls
    // the page's read completion; a write sends the buffer and, once the instrument has confirmed it, calls
    // the page's verify.
    virtual void RequestChipRead(std::span<const std::uint8_t> block) = 0;
    virtual void RequestChipWrite(std::span<const std::uint8_t> block) = 0;
    // `image` is the firmware file's bytes, sent as they are.
    virtual void RequestFwUpgrade(std::span<const std::uint8_t> image) = 0;
    // A request made earlier has not ended yet: a new one now would be dropped, so the page leaves its
    // own state as it is.
    [[nodiscard]] virtual bool ChipExchangeRunning() const = 0;
};

}  // namespace programmer
