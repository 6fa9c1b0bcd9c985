#pragma once

// What a SCPI session asks of the instrument. Each request that needs the instrument runs on after the call
// returns; its end is told back to the session once, by the matching method of CScpiSession (or its
// RequestFailed).

// Project
#include "afm/sweep_settings.h"
#include "catalogue/chip_params.h"
#include "counter/counter_reading.h"

// Standard
#include <cstdint>
#include <string>
#include <vector>

namespace metercli {

class IScpiInstrument {
public:
    virtual ~IScpiInstrument() = default;

    // The identification as the instrument last answered it; empty before it has answered.
    [[nodiscard]] virtual std::string Identification() const = 0;
    // A reading measured from now on with `choices`, not one that was under way when asked.
    virtual void MeasureFrequency(counter::CounterChoices choices) = 0;
    // A sweep set up from now on with `settings`.
    virtual void Sweep(const afm::CSweepSettings& settings) = 0;
    virtual void ReadChip(const catalogue::ChipParams& params, std::size_t size) = 0;
    virtual void WriteChip(const catalogue::ChipParams& params, std::vector<std::uint8_t> image) = 0;
    // The reading or sweep in hand is given up (its client left): its end is told to nobody, and the
    // instrument stops measuring as soon as its protocol lets it, after the exchange on the line.
    virtual void Abandon() = 0;
};

}  // namespace metercli
