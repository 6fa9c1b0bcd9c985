#pragma once

// What the user is told when the port cannot be opened or the instrument stays silent: what happened, the
// port it happened on, and what to do next. The system's text alone ("No such file or directory",
// "Permission denied") named neither the port nor a way on.

// Standard
#include <string>

namespace commlink {

// A failed open. `error` is the system's error number, `port` the name as the settings hold it ("COM9",
// "/dev/ttyUSB0"), `device` the path that was opened (empty for a name that stands for no device), and
// `accessProblem` why the user may not open the device as its owner, group and mode tell (see AccessProblem
// of serial_devices.h; empty when not known). The text starts with the system's text.
[[nodiscard]] std::string OpenFailureText(int error, const std::string& port, const std::string& device,
                                          const std::string& accessProblem);

// Why an open link was given up.
enum class LinkLoss {
    NoAnswer,     // the reply did not come, or not all of it, within its time
    WrongAnswer,  // a byte came that is not the acknowledgement asked for
    DeviceGone,   // the device itself went away: an adapter pulled out, or the instrument switched off
    DeviceAwaited,  // as DeviceGone, and the link is taken up again by itself once the device is back
};

// The lines under "No device": what the instrument on `port` did and what to check.
[[nodiscard]] std::string LinkLostAdvice(LinkLoss why, const std::string& port);

// The advice above as a command line gives it: the port is chosen with --port, and the user runs the
// command again where the window has Connect pressed.
[[nodiscard]] std::string AdviceForCommandLine(std::string windowAdvice);

}  // namespace commlink
