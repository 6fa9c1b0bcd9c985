#pragma once

// meter-cli write on one or several instruments at once: a station (a write job with its own instrument
// session) per --port, all on one event loop, taking their serial numbers from one source. The line owns the
// loop, the one question "next chip?" for all stations, Ctrl+C for all, and the summary per port and in all.

// Project
#include "cli/cli_options.h"
#include "cli/ui/event_loop/stdin_lines.h"
#include "cli/ui/event_loop/write_job.h"
#include "link/port_settings.h"
#include "settings/profile.h"

// Standard
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace metercli {

class CProductionLine final : private IProductionLine {
public:
    // A station on each of `options.ports`, or on the port of `portSettings` when none is given.
    CProductionLine(const CliOptions& options, const settings::CProfile& profile,
                    const commlink::CPortSettings& portSettings);
    ~CProductionLine() override;
    CProductionLine(const CProductionLine&) = delete;
    CProductionLine& operator=(const CProductionLine&) = delete;

    // Runs on the application's event loop until every station has ended; returns the exit status.
    [[nodiscard]] int Run();
    // Ctrl+C or a termination request: every station stops cleanly.
    void Interrupt(int exitStatus);

private:
    // IProductionLine
    production::ISerialNumbers* Numbers() override { return m_pNumbers.get(); }
    const std::string& HostName() const override { return m_strHost; }
    void ChipEnded(const CWriteJob& station) override;
    void StopLine() override;
    bool Stopping() const override { return m_bStopping; }

    // Opens the source of the serial numbers; false when it cannot be had, and the run has ended.
    [[nodiscard]] bool OpenNumbers();
    // Once no station has a chip under way: the next chip for all, or the end of the run.
    void Advance();
    void StationEnded();
    void PrintSummary() const;
    [[nodiscard]] int ExitStatus() const;

    CliOptions m_options;
    std::string m_strHost;
    std::vector<std::string> m_ports;
    std::vector<std::unique_ptr<CWriteJob>> m_stations;
    // The stations with a chip under way.
    std::vector<bool> m_busy;
    std::size_t m_nEnded = 0;
    std::unique_ptr<production::ISerialNumbers> m_pNumbers;
    std::optional<CStdinLines> m_input;
    bool m_bAsking = false;
    bool m_bStopping = false;
    std::optional<int> m_interrupted;
};

}  // namespace metercli
