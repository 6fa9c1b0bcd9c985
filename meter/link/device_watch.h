#pragma once

// Waits for a serial device to come back: a USB adapter plugged in again, or the link or pseudo-terminal
// that the user chose made again. The system says when devices come and go (udev's monitor for real
// adapters, an inotify watch on the folder of the chosen path for links and pseudo-terminals), so nothing
// runs while the device stays away: the owner's event loop watches one descriptor and calls TakeEvents when
// it is readable.

// Standard
#include <string>

struct udev;
struct udev_monitor;

namespace commlink {

class CDeviceWatch {
public:
    // The descriptor exists for the watch's whole life, so an owner sets up its watch on it once.
    CDeviceWatch();
    ~CDeviceWatch();
    CDeviceWatch(const CDeviceWatch&) = delete;
    CDeviceWatch& operator=(const CDeviceWatch&) = delete;

    // Readable while an event waits; -1 when the system gave no descriptor at all.
    [[nodiscard]] int Descriptor() const { return m_nEpoll; }

    // Waits for `device` (a path, perhaps a symbolic link) from now on; replaces the device waited for.
    // False when neither the system's device events nor the folder can be watched.
    bool Await(const std::string& device);
    // Waits for nothing; no event of the system wakes the owner any more.
    void Stop();
    [[nodiscard]] bool Waiting() const { return !m_strDevice.empty(); }

    // Takes the events that wait: true when the device is there again (the path leads to a device), and
    // the watch has stopped.
    bool TakeEvents();

private:
    void Watch(int descriptor);
    void CloseSources();

    int m_nEpoll = -1;
    int m_nInotify = -1;
    udev* m_pUdev = nullptr;
    udev_monitor* m_pMonitor = nullptr;
    std::string m_strDevice;
};

}  // namespace commlink
