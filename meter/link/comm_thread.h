#pragma once

// The receive thread: it waits for characters, reads them in chunks and hands them to the link, until
// its event wait ends with an empty mask (StopThread, or the device gone).

namespace commlink {

class CCommLink;
class CSerialPort;

// Kept by the owner for the life of the thread.
struct CommThreadParam {
    CSerialPort* port = nullptr;
    CCommLink* link = nullptr;
};

// The thread function for CSerialPort::StartThread; `parameter` is a CommThreadParam. Returns 0 when it
// ends normally and -1 when it cannot start its first event wait.
int CommThread(void* parameter);

}  // namespace commlink
