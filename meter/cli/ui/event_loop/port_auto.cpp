/*
 * Finds the one instrument to use by asking the candidate devices in turn or under another root,
 * then sorting the outcome by the number of answers. One answer gives a port; none or several
 * leave the port empty and set a status, with lines that tell the user what was found.
 */
#include "cli/ui/event_loop/port_auto.h"

// Project
#include "cli/exit_status.h"

// Standard
#include <cstdlib>
#include <filesystem>

namespace metercli {

// A variable that is set but empty counts as not set.
std::vector<commlink::SerialDevice> DevicesForAutoPort() {
    const char* root = std::getenv(DEVICE_ROOT_VARIABLE);
    if (!root || !*root) return commlink::FindSerialDevices();
    // The paths are as seen from the root; they are opened inside it.
    std::vector<commlink::SerialDevice> devices = commlink::FindSerialDevices(root);
    // Joining with an absolute path would discard the root, hence relative_path: root /tmp/sim and
    // /dev/ttyUSB0 give /tmp/sim/dev/ttyUSB0.
    for (commlink::SerialDevice& device : devices)
        device.path = (std::filesystem::path(root) / std::filesystem::path(device.path).relative_path()).string();
    return devices;
}

AutoPort FindAutoPort(const commlink::CPortSettings& settings, const std::vector<commlink::SerialDevice>& devices) {
    const std::vector<commlink::SearchAnswer> answers = commlink::SearchForInstruments(settings, devices);
    const std::vector<commlink::SearchAnswer> found = commlink::Answered(answers);
    AutoPort result;
    if (found.size() == 1) {
        result.port = found.front().device.path;
        result.lines.push_back("--port auto: " + commlink::SearchLine(found.front()));
        return result;
    }
    if (found.empty()) {
        result.status = EXIT_NO_DEVICE;
        result.lines.push_back("--port auto: " + commlink::SearchSummary(answers));
        for (const commlink::SearchAnswer& answer : answers) result.lines.push_back("  " + commlink::SearchLine(answer));
        return result;
    }
    result.status = EXIT_USAGE;
    result.lines.push_back("--port auto: " + commlink::SearchSummary(answers) + "; choose one with --port:");
    for (const commlink::SearchAnswer& answer : found) result.lines.push_back("  " + commlink::SearchLine(answer));
    return result;
}

}  // namespace metercli
