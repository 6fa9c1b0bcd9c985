#pragma once

// What the serial link tells its owner. The window layer implements it.

// Standard
#include <cstdint>

namespace commlink {

// The four status lamps of the main window. The link drives "Data TX", "Data RX" and "Error"; the state
// machine drives "Connect" and "Error" through the same lamps.
enum class Lamp : std::uint8_t { Connect, DataTx, DataRx, Error };
inline constexpr int LAMP_COUNT = 4;

// Green is on (bitmap 148), red is off (bitmap 149).
enum class LampColour : std::uint8_t { Green, Red };

class CCommEvents {
public:
    // The reply of exchange `exchange` (the number ExpectReply gave it) is complete. Called on the receive
    // thread: queue the notice to the window thread and return at once, so that the receive thread never
    // waits for it. By the time the notice is handled a newer exchange may have replaced that one; the
    // number tells a stale notice apart.
    virtual void PostCommResponse(std::uint32_t exchange) = 0;
    // A lamp shows another colour. "Data RX" changes come from the receive thread and must be queued the
    // same way: a call that waited for the window thread could meet StopThread there, which waits for this
    // thread. The link calls it only when the colour differs from the one last asked for.
    virtual void ShowLamp(Lamp lamp, LampColour colour) = 0;
    // The system's default beep; window thread.
    virtual void Beep() = 0;
    // The device has gone (a USB adapter pulled, the other side of a pseudo-terminal closed) and the receive
    // thread has ended. Called on the receive thread: queue it like the response. The port may have been
    // closed and another opened by the time it is handled; the port's DeviceGone tells which it was.
    virtual void PostDeviceLost() = 0;

protected:
    CCommEvents() = default;
    ~CCommEvents() = default;
    CCommEvents(const CCommEvents&) = default;
    CCommEvents& operator=(const CCommEvents&) = default;
};

}  // namespace commlink
