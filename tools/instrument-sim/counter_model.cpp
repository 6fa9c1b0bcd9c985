/*
 * Works out the count from frequency, gate time and divider, and limits it before it becomes an
 * integer.
 */
#include "instrument-sim/counter_model.h"

// Project
#include "protocol/instrument_side.h"
#include "protocol/reply_payloads.h"

// Standard
#include <cmath>

namespace sim {

std::uint32_t CountFor(double inputHz, const protocol::CounterSetting& setting) {
    // The gate time is in milliseconds: 1000 Hz for 10,000 ms undivided gives 10,000.
    const double count =
        std::floor(inputHz * static_cast<double>(setting.gateTime.count()) / (1000.0 * setting.inputDivisor));
    // Written as a negation so that NaN, which fails every comparison, also gives 0; converting it
    // to an integer would be undefined.
    if (!(count >= 0)) return 0;
    if (count >= protocol::COUNT_MAX) return protocol::COUNT_MAX;
    return static_cast<std::uint32_t>(count);
}

}  // namespace sim
