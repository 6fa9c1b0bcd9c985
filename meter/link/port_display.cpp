/*
 * Shortens port names and words device entries for display, working on the strings alone without
 * looking at the device. Access problems arrive as text in the device record; the row appends that
 * text, while the tip turns a missing group membership into instructions.
 */
#include "link/port_display.h"

// Standard
#include <string_view>

namespace commlink {

namespace {

constexpr std::string_view DEV_FOLDER = "/dev/";
constexpr std::string_view BY_ID_FOLDER = "/dev/serial/by-id/";
constexpr std::string_view NOT_IN_GROUP = "not in group ";

// udev names an adapter "<bus>-<maker>_<model>_<serial>-if<NN>[-port<N>]"; the part after the last
// underscore is what differs between two adapters of one kind. A name without such a part stays whole.
std::string ByIdTail(const std::string& name) {
    const std::size_t underscore = name.rfind('_');
    // A hyphen right after the last underscore means the serial part is empty; the tail would be
    // just "-if00", which tells nothing apart, so the whole name is kept.
    if (underscore == std::string::npos || underscore + 1 >= name.size() || name[underscore + 1] == '-') return name;
    return name.substr(underscore + 1);
}

}  // namespace

std::string ShortPortName(const std::string& port) {
    if (port.empty() || port.front() != '/') return port;
    std::string path = port;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string_view view(path);
    // Has to be tested before /dev/, which is a prefix of this folder too and would leave
    // "serial/by-id/..." in the result.
    if (view.starts_with(BY_ID_FOLDER) && view.size() > BY_ID_FOLDER.size())
        return ByIdTail(path.substr(BY_ID_FOLDER.size()));
    if (view.starts_with(DEV_FOLDER) && view.size() > DEV_FOLDER.size()) return path.substr(DEV_FOLDER.size());
    const std::size_t slash = path.rfind('/');
    // Only the root folder has nothing after its last slash once trailing slashes are gone; it is
    // returned as given.
    return slash + 1 < path.size() ? path.substr(slash + 1) : port;
}

std::string DeviceRowText(const SerialDevice& device) {
    std::string text = device.byIdName.empty() ? device.path : device.byIdName + " (" + device.kernelName + ")";
    if (!device.problem.empty()) text += ": " + device.problem;
    return text;
}

std::string DeviceToolTip(const SerialDevice& device) {
    std::string tip = device.path;
    if (device.problem.starts_with(NOT_IN_GROUP)) {
        const std::string group = device.problem.substr(NOT_IN_GROUP.size());
        tip += "\nYou may not open it: you are not in group " + group + ". Ask for membership (sudo adduser $USER " +
               group + "), then log in again.";
    } else if (!device.problem.empty()) {
        tip += "\nYou may not open it: " + device.problem + ".";
    }
    return tip;
}

}  // namespace commlink
