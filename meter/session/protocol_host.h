#pragma once

// What the state machine needs from the world around it, in the parts that each host really has: the one
// timer, the link, what every host tells of the conversation (the identification, a lost link, messages,
// the progress of a transfer, the end), the pages shown, and what only a window shows (the Config button,
// the status text, whether the page is being measured). The link and the pages shown are the instrument
// session's; the main window and the command line's host provide the rest; tests provide every part with a
// virtual clock and a recorded wire.
//
// The state machine is entered one event at a time: a reply notice, a timer expiry, Connect, the close
// request, or a page's request (chip read, chip write, firmware upgrade). A page's request reaches it
// queued, like a posted window message: one made while the state machine is still handling an event (a
// verify read asked for from OnVerify, or anything that arrives while the progress window lets the window
// thread run) is held and handled once that event's handler has returned.

#include "session/meter_codes.h"
#include "link/port_advice.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace control {

// The counter page as the state machine sees it.
class ICounterPageData {
public:
    virtual ~ICounterPageData() = default;
    // The choices shown now, read when a measurement is set up.
    [[nodiscard]] virtual int GateIndex() const = 0;
    [[nodiscard]] virtual int InputIndex() const = 0;
    // The three count bytes in arrival order, with the gate and input that the counter was set up with for
    // them (the choices may have changed since): the count is read with these.
    virtual void StoreCount(std::span<const std::uint8_t, 3> countBytes, std::uint8_t gateIndex,
                            std::uint8_t inputIndex) = 0;
    virtual void ShowFrequency() = 0;
};

// The frequency-response page as the state machine sees it.
class ISweepPageData {
public:
    virtual ~ISweepPageData() = default;
    // The eight bytes that follow the sweep set-up command, in wire order.
    [[nodiscard]] virtual std::array<std::uint8_t, 8> SweepParameterBytes() const = 0;
    // The 1024 sample bytes in arrival order.
    virtual void StoreBlock(std::span<const std::uint8_t> samples) = 0;
    virtual void DrawResponse() = 0;
};

// The programmer page as the state machine sees it.
class IProgrammerPageData {
public:
    virtual ~IProgrammerPageData() = default;
    // The chip buffer: its size is the chip's size; a read fills it, a write sends it.
    [[nodiscard]] virtual std::span<std::uint8_t> ChipBuffer() = 0;
    virtual void OnReadDone() = 0;
    // A write ended well; the page starts its verify by requesting a chip read, which the state machine
    // takes up after it has finished with the write.
    virtual void OnVerify() = 0;
};

// The one timer; starting it replaces a running one.
class IProtocolTimer {
public:
    virtual ~IProtocolTimer() = default;
    virtual void StartTimer(int milliseconds) = 0;
    virtual void StopTimer() = 0;
};

// The serial link.
class IProtocolLink {
public:
    virtual ~IProtocolLink() = default;
    // The connect step: opens the port (or applies the settings again to the open one) and has the replies
    // read from then on; false when it failed and the user has been told why.
    [[nodiscard]] virtual bool OpenPort() = 0;
    virtual void ClosePort() = 0;
    // Makes ready for a reply of `count` bytes: the write position goes back to 0, then the count is set.
    // Returns the number of this exchange; the reply notice names it, so that a notice queued for an
    // exchange that has since been replaced is told apart.
    virtual std::uint32_t ExpectReply(std::uint16_t count) = 0;
    virtual void SendByte(std::uint8_t byte) = 0;
    // The reply gathered so far, from its first byte.
    [[nodiscard]] virtual std::span<const std::uint8_t> Reply() const = 0;
    // How long ago a byte of the reply in progress last came in (or any byte, while none is expected), or,
    // before its first, how long ago the exchange was set up.
    [[nodiscard]] virtual std::chrono::milliseconds SinceLastReplyByte() const = 0;
    // The pause after each byte of a firmware line.
    virtual void PauseAfterLineByte() = 0;
    // How long one byte takes on the line at its present settings.
    [[nodiscard]] virtual std::chrono::microseconds ByteTime() const = 0;
    // The link keeps what each lamp shows, beside the lamps it drives itself; a window shows them.
    virtual void SetLamp(Lamp lamp, bool green) = 0;
};

// What every host tells of the conversation.
class IProtocolView {
public:
    virtual ~IProtocolView() = default;
    // The instrument's identification, as it answered the identification command.
    virtual void ShowIdentification(const std::string& text) = 0;
    // What became of the exchange when the link was lost, and what the user can check.
    virtual void ExplainLinkLost(commlink::LinkLoss why) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // The hello was answered wrongly or not at all; it goes once more when the line has been quiet a while.
    virtual void ShowHelloWaits() = 0;
    // The conversation is over and the port closed: the main window ends (the program then ends).
    virtual void EndDialog() = 0;

    // The progress of a transfer; in the main window a progress window, which keeps the main window
    // disabled while it is open.
    virtual void ProgressOpen() = 0;
    virtual void ProgressClose() = 0;
    virtual void ProgressSetLimits(int lower, int upper) = 0;
    virtual void ProgressSetLabel(const std::string& text) = 0;
    // May handle pending events of the host's thread before it moves the bar.
    virtual void ProgressSetPosition(int position) = 0;
};

// The page shown, or null when that page is not shown.
class IShownPages {
public:
    virtual ~IShownPages() = default;
    [[nodiscard]] virtual ICounterPageData* CounterPage() = 0;
    [[nodiscard]] virtual ISweepPageData* SweepPage() = 0;
    [[nodiscard]] virtual IProgrammerPageData* ProgrammerPage() = 0;
};

// What only the main window shows; a host without a window attaches none.
class IWindowView {
public:
    virtual ~IWindowView() = default;
    virtual void EnableConfig(bool enabled) = 0;
    // The port lines come with the connect step, the identification below them (ShowIdentification).
    virtual void SetStatusText(const std::string& text) = 0;
    // Whether the page shown is being measured has changed (see GetMeasuring).
    virtual void ShowMeasuring(Measuring measuring) = 0;
};

// The parts a state machine is made with.
struct ProtocolHost {
    IProtocolTimer& timer;
    IProtocolLink& link;
    IProtocolView& view;
    IShownPages& pages;
    IWindowView* window = nullptr;
};

}  // namespace control
