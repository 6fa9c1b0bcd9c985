#pragma once

// The simulated instrument as a child of a benchmark. A benchmark must not leave one behind, however it
// ends: by returning, by an error, by a signal, or by running past its time limit.

// project
#include "settings/profile.h"
#include "support/simulator_process.h"

// standard
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// What stops a benchmark: said to the user, and the program ends with a non-zero status.
class CBenchFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CSimulatorChild {
public:
    // Starts instrument-sim with `options` and reads the device it serves; throws CBenchFailure when it
    // does not start or names no device within a few seconds.
    explicit CSimulatorChild(std::vector<std::string> options);
    ~CSimulatorChild();
    CSimulatorChild(const CSimulatorChild&) = delete;
    CSimulatorChild& operator=(const CSimulatorChild&) = delete;

    [[nodiscard]] const std::string& Device() const { return m_device; }

    // Bytes on the line so far, both ways, as the simulator has read and written them: a counter that
    // costs the program under measurement nothing. Throws CBenchFailure when the kernel does not say.
    [[nodiscard]] std::uint64_t LineBytes() const;

    // A settings file at `file` that points meter at this simulator (key "Port" of "COM Setting").
    [[nodiscard]] settings::CProfile MeterSettings(const std::filesystem::path& file) const;

private:
    testsupport::CSimulatorProcess m_process;
    std::string m_device;
};

// From here on a signal that ends the program ends the running simulators first, and so does running
// longer than `limit`, which is reported and ends the program with status 3: a stuck benchmark must not
// hold a terminal or a CI slot for ever.
void EndSimulatorsWithTheProgram(std::chrono::seconds limit);

}  // namespace bench
