#pragma once

// Codes that the main window, its state machine and the pages share.

// Project
#include "link/comm_events.h"
#include "pages/measuring.h"

// Standard
#include <cstdint>

namespace control {

// Page shown by the main window.
enum MeterPage : std::uint8_t {
    PAGE_NONE = 0,
    PAGE_AFM = 1,
    PAGE_FREQ = 2,
    PAGE_PROG = 3,
};

// States of the conversation with the instrument; the values are the state codes.
enum class State : std::uint8_t {
    Idle = 0,
    Hello = 1,
    Identify = 2,
    Failed = 3,
    CounterRead = 4,
    SweepRead = 5,
    CounterSetup = 6,
    SweepSetup = 8,
    UpgradeRequest = 12,
    UpgradeTransfer = 14,
    UpgradeDone = 15,
    UpgradeFailed = 16,
    ChipReadSetup = 17,
    ChipReadData = 18,
    ChipWriteSetup = 19,
    ChipWriteData = 20,
    // A hello went unanswered or was answered wrongly: the line is let fall quiet before the hello goes again.
    HelloAgain = 21,
    Closing = 255,
};

// The four status lamps of the main window, shared with the serial link that drives three of them.
using Lamp = commlink::Lamp;

// Whether the page shown is being measured; the pages take it to mark values that are not live.
using Measuring = pages::Measuring;

}  // namespace control
