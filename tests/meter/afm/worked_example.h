#pragma once

// The worked example of the sweep settings, shared by the window-free sweep tests.

// Project
#include "afm/sweep_settings.h"

namespace afmtest {

// A 180 MHz system clock (30 MHz times 6), a sweep from 703125 Hz to 708607 Hz, gain 1.0, marker at
// point 0.
inline afm::CSweepSettings WorkedExample() {
    afm::CSweepSettings settings;
    settings.referenceClockHz = 30'000'000;
    settings.multiplierFlag = 1;
    settings.startBytes = {1, 0, 0, 0};
    settings.stepBytes = {0, 1, 0};
    return settings;
}

}  // namespace afmtest
