/*
 * Builds the sentences shown when a port fails to open or a link is lost. The texts are first
 * worded for the window, from a few shared phrases. AdviceForCommandLine then swaps those phrases
 * in the finished text, so a sentence spelled without the constants would keep its window wording.
 */
#include "link/port_advice.h"

// Standard
#include <cerrno>
#include <cstring>
#include <string_view>

namespace commlink {

namespace {

// Must match the start of the access problem text exactly, since OpenFailureText cuts it off to
// get the group's name.
constexpr std::string_view NOT_IN_GROUP = "not in group ";
// The group that Debian and its relatives give serial devices.
constexpr std::string_view SERIAL_GROUP = "dialout";

// "COM9 (/dev/ttyS8)" where the name stands for a device, the path alone where it is one.
std::string PortAndDevice(const std::string& port, const std::string& device) {
    if (device.empty() || device == port) return port;
    return port + " (" + device + ")";
}

std::string GroupAdvice(const std::string& group) {
    return "Ask for membership of group " + group + " (sudo adduser $USER " + group +
           "), then log out and in again.";
}

// The words of the advice that name what the window offers, and what a command line offers instead.
constexpr std::string_view CHOOSE_IN_WINDOW = "with Config";
constexpr std::string_view CHOOSE_ON_COMMAND_LINE = "with --port";
// Begins with a comma and ends the sentence, so the text before it must not close with a full
// stop.
constexpr std::string_view CONNECT_AGAIN = ", then press Connect.";
constexpr std::string_view RUN_AGAIN = ", then run the command again.";

// The search goes on behind the inserted text, so a replacement that contains the searched words
// cannot loop for ever. The searched text must not be empty.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string OpenFailureText(int error, const std::string& port, const std::string& device,
                            const std::string& accessProblem) {
    // Copied into a string at once, because a later strerror call may overwrite the buffer it
    // returns.
    std::string text = std::strerror(error);
    const std::string named = PortAndDevice(port, device);
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        // An empty device means that the name led to no path, so plugging in an adapter would not
        // help and only another choice is advised.
        if (device.empty()) return text + ": " + port + " names no serial port. Choose the port " + std::string(CHOOSE_IN_WINDOW) + ".";
        return text + ": there is no serial port " + named +
               ". Plug in the adapter, or choose the port " + std::string(CHOOSE_IN_WINDOW) + ".";
    case EACCES:
    case EPERM:
        text += ": you may not open " + named + ". ";
        // "not in group dialout" leaves "dialout" for the advice; any other reason is quoted as it
        // is, and without one the usual group is assumed.
        if (accessProblem.starts_with(NOT_IN_GROUP)) return text + GroupAdvice(accessProblem.substr(NOT_IN_GROUP.size()));
        if (!accessProblem.empty()) return text + "The device says: " + accessProblem + ".";
        return text + "Serial ports usually belong to group " + std::string(SERIAL_GROUP) + ". " +
               GroupAdvice(std::string(SERIAL_GROUP));
    case EBUSY:
        return text + ": another program has " + named + " open. Close it, or choose another port " + std::string(CHOOSE_IN_WINDOW) + ".";
    case ENOTTY:
    case EISDIR:
        return text + " (is not a serial port: " + device + "). Choose the port " + std::string(CHOOSE_IN_WINDOW) + ".";
    default:
        return text + ": " + named + ".";
    }
}

std::string LinkLostAdvice(LinkLoss why, const std::string& port) {
    if (why == LinkLoss::DeviceGone)
        return port + " went away: adapter pulled out or device off. Plug it in again" + std::string(CONNECT_AGAIN);
    // This text holds none of the exchanged phrases, so it reads the same on a command line.
    if (why == LinkLoss::DeviceAwaited)
        return port + " went away: adapter pulled out or device off. Waiting for " + port + " to come back.";
    const std::string happened = why == LinkLoss::NoAnswer ? "No answer on " + port + "." : "Wrong answer on " + port + ".";
    return happened + " Check the cable and the device's power" + std::string(CONNECT_AGAIN);
}

// Takes the text by value and edits that copy; advice without either phrase comes back unchanged.
std::string AdviceForCommandLine(std::string windowAdvice) {
    ReplaceAll(windowAdvice, CHOOSE_IN_WINDOW, CHOOSE_ON_COMMAND_LINE);
    ReplaceAll(windowAdvice, CONNECT_AGAIN, RUN_AGAIN);
    return windowAdvice;
}

}  // namespace commlink
