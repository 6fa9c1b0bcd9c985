#pragma once

// Finding the instrument: the hello and the identification, at the line settings chosen, on each of the
// devices the caller names, all at once, so that a search takes as long as one device's time allowed.
//
// Only the devices given are touched. A device that another program holds (open with TIOCEXCL, or under
// its advisory lock) is left alone: the open that would find that out is refused before anything is sent.
// A device the user may not open is not tried at all.

// Project
#include "link/port_settings.h"
#include "link/serial_devices.h"

// Standard
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace commlink {

enum class SearchOutcome {
    Answered,    // said hello and gave its identification
    Silent,      // opened, but no hello came back in the time allowed
    WrongReply,  // something came back, but not the instrument's hello and identification
    InUse,       // another program holds it
    CannotOpen,  // refused to this user, or gone
};

struct SearchAnswer {
    SerialDevice device;
    SearchOutcome outcome = SearchOutcome::Silent;
    std::string identification;  // with Answered
    std::string problem;         // with CannotOpen: why
};

// Asks one device. A stop asked for ends the wait at once with Silent.
[[nodiscard]] SearchAnswer AskDevice(const CPortSettings& settings, const SerialDevice& device,
                                     std::stop_token stop = {});

// Asks every device at once; the answers in the order of `devices`. `finished` is called, on the device's
// own thread, with the number of devices done so far, as each one is done.
[[nodiscard]] std::vector<SearchAnswer> SearchForInstruments(const CPortSettings& settings,
                                                             const std::vector<SerialDevice>& devices,
                                                             const std::function<void(std::size_t done)>& finished = {},
                                                             std::stop_token stop = {});

// The devices that answered.
[[nodiscard]] std::vector<SearchAnswer> Answered(const std::vector<SearchAnswer>& answers);

// "ttyUSB2: in use by another program", "usb-FTDI_… (ttyUSB0): no answer", "/dev/pts/4: SIM 1.0": where the
// search looked and what it found there.
[[nodiscard]] std::string SearchLine(const SearchAnswer& answer);

// One line for a search that found nothing or several: how many devices were asked and what they did.
[[nodiscard]] std::string SearchSummary(const std::vector<SearchAnswer>& answers);

}  // namespace commlink
