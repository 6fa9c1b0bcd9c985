#pragma once

// Serves a simulated instrument on a pseudo-terminal until it is told to stop: reads what the meter
// sends, hands it to the instrument with the time it came, and writes the instrument's bytes when
// they fall due. A vanishing closes the device, as when a USB adapter is pulled; the instrument can
// come back on a new device later.

// Project
#include "instrument-sim/device_link.h"
#include "instrument-sim/instrument.h"
#include "instrument-sim/pseudo_terminal.h"
#include "instrument-sim/transcript.h"

// Standard
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace sim {

struct ServerSettings {
    std::optional<std::filesystem::path> link;
    // nullopt: a vanished device stays away and the server ends.
    std::optional<std::chrono::milliseconds> reappearAfter;
};

class CPtyServer {
public:
    // `transcript` may be null. Each device path is written to `announcements` on a line of its own.
    CPtyServer(CInstrument& instrument, CTranscript* transcript, std::ostream& announcements,
               std::ostream& errors, ServerSettings settings);
    CPtyServer(const CPtyServer&) = delete;
    CPtyServer& operator=(const CPtyServer&) = delete;

    // Serves until SIGINT, SIGTERM or SIGHUP, or until the device vanishes for good: 0. 1 when the
    // device or its link cannot be made.
    [[nodiscard]] int Run();

private:
    [[nodiscard]] bool OpenDevice();
    void CloseDevice();
    [[nodiscard]] bool MeterHasTakenEverything(std::chrono::nanoseconds now) const;
    void ReadFromMeter();
    void WritePending();
    void Note(const char* text);
    [[nodiscard]] std::chrono::nanoseconds Now() const;

    CInstrument& m_instrument;
    CTranscript* m_transcript;
    std::ostream& m_announcements;
    std::ostream& m_errors;
    ServerSettings m_settings;
    std::chrono::steady_clock::time_point m_start;
    std::unique_ptr<CPseudoTerminal> m_device;
    std::unique_ptr<CDeviceLink> m_link;
    std::vector<std::uint8_t> m_pending;
    // Set from the vanishing until the device is closed.
    std::optional<std::chrono::nanoseconds> m_vanishedAt;
    // Set while nobody holds the slave side: the master then reports a hang-up until someone opens it.
    std::optional<std::chrono::nanoseconds> m_listenAgainAt;
};

}  // namespace sim
