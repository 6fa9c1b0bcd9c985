#pragma once

// The serial devices present on this machine, for the port selection: USB adapters under the stable names
// that udev gives them in /dev/serial/by-id/, and the kernel's ttyUSB and ttyACM devices that have none.
// The on-board ttyS devices are left out: the kernel makes them whether a port is fitted or not, and COM1
// to COM4 stand for them already.
//
// Nothing is opened: opening a serial device raises DTR, which resets many boards. Whether the user may
// open a device is read from its owner, group and mode against the user's identity.

// Standard
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// System
#include <sys/types.h>

namespace commlink {

struct SerialDevice {
    std::string path;        // what "Port" takes: the by-id link where there is one, else the kernel device
    std::string byIdName;    // "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"; empty when udev gave none
    std::string kernelName;  // "ttyUSB0"
    std::string problem;     // why the user may not open it, for example "not in group dialout"; empty if allowed

    bool operator==(const SerialDevice&) const = default;
};

// Where FindSerialDevices looks, as the user is told when it finds nothing.
inline constexpr const char* kWhereDevicesAreLooked = "/dev/serial/by-id/, /dev/ttyUSB* and /dev/ttyACM*";

// Who asks: the process's user and groups (supplementary ones included) by default.
struct UserIdentity {
    uid_t uid = 0;
    std::vector<gid_t> groups;

    [[nodiscard]] static UserIdentity OfThisProcess();
};

// The name of a group or a user, or its number when the system has no name for it.
using IdName = std::function<std::string(unsigned id)>;
[[nodiscard]] std::string SystemGroupName(unsigned gid);
[[nodiscard]] std::string SystemUserName(unsigned uid);

// The devices under `root`'s dev/ folder, ordered by kernel name ("ttyUSB2" before "ttyUSB10"). Paths are
// given as seen from `root`: a tree at /tmp/fake gives "/dev/ttyUSB0", not "/tmp/fake/dev/ttyUSB0".
[[nodiscard]] std::vector<SerialDevice> FindSerialDevices(const std::filesystem::path& root = "/",
                                                          const UserIdentity& user = UserIdentity::OfThisProcess(),
                                                          const IdName& groupName = SystemGroupName,
                                                          const IdName& userName = SystemUserName);

// Why `user` may not read and write a file of this owner, group and mode; empty when it may.
[[nodiscard]] std::string AccessProblem(uid_t owner, gid_t group, mode_t mode, const UserIdentity& user,
                                        const IdName& groupName, const IdName& userName);

}  // namespace commlink
