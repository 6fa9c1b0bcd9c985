#pragma once

// The simulator's command line.

// Project
#include "instrument-sim/fault_plan.h"
#include "instrument-sim/instrument_config.h"

// Standard
#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sim {

struct SimOptions {
    InstrumentConfig instrument;
    // A symbolic link to the device, for a settings file that names a fixed path.
    std::optional<std::filesystem::path> link;
    // Where every byte is logged; "-" for standard error.
    std::optional<std::filesystem::path> transcript;
    // How long a vanished device stays away before it comes back on a new device; nullopt: for good.
    std::optional<std::chrono::milliseconds> reappearAfter{std::chrono::milliseconds{1000}};
    // Ends the simulator when the program that started it ends: a test that crashes leaves no simulator
    // behind holding its output open.
    bool exitWithParent = false;
    bool help = false;
};

struct ParsedOptions {
    std::optional<SimOptions> options;
    // Why the command line was refused, when it was.
    std::string error;
};

// The arguments after the program name.
[[nodiscard]] ParsedOptions ParseOptions(std::span<const std::string_view> arguments);

// One --fault value: COMMAND:KIND[=AMOUNT][,skip=N][,times=N].
[[nodiscard]] std::optional<FaultRule> ParseFaultRule(std::string_view text);

[[nodiscard]] std::string HelpText();

}  // namespace sim
