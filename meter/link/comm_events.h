#pragma once

// What the serial link tells its owner. The window layer implements it.

namespace commlink {

enum class Lamp { DataTx, DataRx, Error };

// Green is on (bitmap 148), red is off (bitmap 149).
enum class LampColour { Green, Red };

class CCommEvents {
public:
    // A reply is complete. Called on the receive thread: queue the notice to the window thread and
    // return at once, so that the receive thread never waits for it.
    virtual void PostCommResponse() = 0;
    // "Data RX" changes come from the receive thread and must be queued the same way: a call that
    // waited for the window thread could meet StopThread there, which waits for this thread.
    virtual void ShowLamp(Lamp lamp, LampColour colour) = 0;
    // The system's default beep; window thread.
    virtual void Beep() = 0;

protected:
    CCommEvents() = default;
    ~CCommEvents() = default;
    CCommEvents(const CCommEvents&) = default;
    CCommEvents& operator=(const CCommEvents&) = default;
};

}  // namespace commlink
