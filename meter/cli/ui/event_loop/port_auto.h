#pragma once

// --port auto: the instrument is looked for on the serial devices of this computer, as Config's Find
// instrument does, and the one that answers is used.

// Project
#include "link/instrument_search.h"

// Standard
#include <string>
#include <vector>

namespace metercli {

// The environment variable that names another root for the device folders (a tree of links to
// simulated instruments); this computer's /dev when it is not set.
inline constexpr const char* DEVICE_ROOT_VARIABLE = "METER_DEVICE_ROOT";

struct AutoPort {
    std::string port;                 // the device to use; empty when none or several answered
    int status = 0;                   // an exit status when `port` is empty
    std::vector<std::string> lines;   // what the user is told, on standard error
};

// The serial devices that --port auto asks: those under DEVICE_ROOT_VARIABLE's root or /dev.
[[nodiscard]] std::vector<commlink::SerialDevice> DevicesForAutoPort();

[[nodiscard]] AutoPort FindAutoPort(const commlink::CPortSettings& settings,
                                    const std::vector<commlink::SerialDevice>& devices);

}  // namespace metercli
