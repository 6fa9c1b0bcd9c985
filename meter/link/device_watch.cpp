#include "link/device_watch.h"

// System
#include <libudev.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// Standard
#include <array>
#include <cerrno>
#include <filesystem>

namespace commlink {

namespace {

// The path leads to a device node (through any links); a dangling link or a plain file is not the device.
bool DeviceThere(const std::string& device) {
    struct stat status {};
    return ::stat(device.c_str(), &status) == 0 && (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode));
}

}  // namespace

CDeviceWatch::CDeviceWatch() : m_nEpoll(::epoll_create1(EPOLL_CLOEXEC)) {}

CDeviceWatch::~CDeviceWatch() {
    CloseSources();
    if (m_nEpoll >= 0) ::close(m_nEpoll);
}

void CDeviceWatch::Watch(int descriptor) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = descriptor;
    (void)::epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, descriptor, &event);
}

bool CDeviceWatch::Await(const std::string& device) {
    Stop();
    if (m_nEpoll < 0 || device.empty()) return false;
    // A link or a pseudo-terminal is made again in its folder: a new name, a link renamed into place, or
    // (a node whose owner and mode udev sets after making it) its attributes.
    const std::filesystem::path folder = std::filesystem::path(device).parent_path();
    m_nInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_nInotify >= 0 &&
        ::inotify_add_watch(m_nInotify, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR) < 0) {
        // The folder itself went with the device (/dev/serial/by-id goes with the last adapter): udev tells.
        ::close(m_nInotify);
        m_nInotify = -1;
    }
    if (m_nInotify >= 0) Watch(m_nInotify);
    // An adapter plugged in again: udev tells once its rules have made the by-id link and set the mode.
    m_pUdev = ::udev_new();
    if (m_pUdev) m_pMonitor = ::udev_monitor_new_from_netlink(m_pUdev, "udev");
    if (m_pMonitor && ::udev_monitor_filter_add_match_subsystem_devtype(m_pMonitor, "tty", nullptr) >= 0 &&
        ::udev_monitor_enable_receiving(m_pMonitor) >= 0) {
        Watch(::udev_monitor_get_fd(m_pMonitor));
    } else if (m_pMonitor) {
        ::udev_monitor_unref(m_pMonitor);
        m_pMonitor = nullptr;
    }
    if (m_nInotify < 0 && !m_pMonitor) {
        CloseSources();
        return false;
    }
    m_strDevice = device;
    return true;
}

void CDeviceWatch::Stop() {
    CloseSources();
    m_strDevice.clear();
}

void CDeviceWatch::CloseSources() {
    if (m_nInotify >= 0) {
        ::close(m_nInotify);  // leaves the epoll set with it
        m_nInotify = -1;
    }
    if (m_pMonitor) {
        ::udev_monitor_unref(m_pMonitor);
        m_pMonitor = nullptr;
    }
    if (m_pUdev) {
        ::udev_unref(m_pUdev);
        m_pUdev = nullptr;
    }
}

bool CDeviceWatch::TakeEvents() {
    if (m_nInotify >= 0) {
        std::array<char, 4096> buffer{};
        while (::read(m_nInotify, buffer.data(), buffer.size()) > 0) {
        }
    }
    if (m_pMonitor) {
        while (udev_device* device = ::udev_monitor_receive_device(m_pMonitor)) ::udev_device_unref(device);
    }
    if (!Waiting() || !DeviceThere(m_strDevice)) return false;
    Stop();
    return true;
}

}  // namespace commlink
