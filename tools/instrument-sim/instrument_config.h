#pragma once

// Everything that makes one simulated instrument different from another.

// Project
#include "instrument-sim/fault_plan.h"

// Standard
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace sim {

enum class ResponseKind { BandPass, LowPass };

// The device under test that the sweep measures: a second-order filter.
struct ResponseSettings {
    ResponseKind kind = ResponseKind::BandPass;
    // The centre of a band-pass, the corner of a low-pass.
    double cornerHz = 1'000'000;
    double q = 5;
    // The detected level in the pass band; the detector reads 0 to 5 V.
    double passVolts = 4;
};

// Where the generator's clock multiplier comes from.
enum class MultiplierMode { FromSweepSetup, On, Off };

struct InstrumentConfig {
    std::array<std::uint8_t, 8> identity{'S', 'I', 'M', ' ', '1', '.', '0', 0};
    // The signal at the counter input.
    double inputHz = 1'000'000;
    // The standard deviation by which the input differs from inputHz at each gate, drawn at random as
    // a real oscillator wanders; 0 keeps it exact.
    double inputWanderHz = 0;
    // Multiplies every gate time, so that tests need not wait 10 s for a count.
    double gateTimeScale = 1;
    std::uint32_t referenceClockHz = 30'000'000;
    MultiplierMode multiplier = MultiplierMode::FromSweepSetup;
    ResponseSettings response;
    // The chip in the socket; without a file it lives in memory, blank at start.
    std::optional<std::filesystem::path> chipImage;
    // Writes are answered as usual but change nothing, so the verify that follows finds a difference.
    bool chipWriteProtected = false;
    // Bytes take 10 bit times each way at this rate; 0 sends and takes them at once.
    std::uint32_t baud = 0;
    std::vector<FaultRule> faults;
};

}  // namespace sim
