#pragma once

// One job of meter-cli on the event loop: it connects, runs its exchanges and ends with an exit status.
// The base class keeps what every job shares: the end (the port closed, once), errors on standard error,
// progress on a terminal, and Ctrl+C.

// Project
#include "cli/ui/event_loop/cli_host.h"
#include "cli/cli_options.h"
#include "cli/exit_status.h"
#include "cli/progress_display.h"

// Qt
#include <QTimer>

// Standard
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace metercli {

class CJob : public IHostEvents {
public:
    CJob(const CliOptions& options, const settings::CProfile& profile, commlink::CPortSettings portSettings);
    ~CJob() override;
    CJob(const CJob&) = delete;
    CJob& operator=(const CJob&) = delete;

    // Runs on the application's event loop until the job has ended; returns the exit status.
    [[nodiscard]] int Run();
    // Ctrl+C or a termination request, `exitStatus` the status it ends with unless the job says otherwise.
    void Interrupt(int exitStatus);

    // For several jobs on one loop, whoever runs the loop: Start prepares the job (false when it has ended
    // already), Connect begins its conversation once the loop runs, and `ended` is told when its port has
    // closed, where Run would end the loop.
    // `quiet`: the remarks of the preparation go unsaid, since another station of the run has said them.
    [[nodiscard]] bool Start(bool quiet = false);
    void Connect();
    void WhenEnded(std::function<void()> ended) { m_ended = std::move(ended); }
    // Ends the job with `status` unless it has ended already, saying why on standard error when `why` is given.
    void End(int status, const std::string& why = {}) {
        if (why.empty())
            Finish(status);
        else
            Fail(status, why);
    }
    [[nodiscard]] bool Finished() const { return m_status.has_value(); }
    [[nodiscard]] int Status() const { return m_status.value_or(EXIT_DONE); }
    // One of several instruments of a run: its result lines and remarks name `station`, and no progress is
    // drawn, since the stations' bars would overwrite each other.
    void NameStation(std::string station);

protected:
    // Prepares what needs no instrument (files, the catalogue); false when the job has already ended.
    [[nodiscard]] virtual bool Prepare() { return true; }
    // The instrument has answered the identification.
    virtual void Connected(const std::string& identification) = 0;
    // Ctrl+C: the default stops with the interrupt's status.
    virtual void Interrupted(int exitStatus);

    // Ends the job with `status` (the first end counts); an exchange in flight is let finish first, as the
    // window does when it closes, so that no reply is left on the line.
    void Finish(int status);
    // Ends the job, saying why on standard error.
    void Fail(int status, const std::string& why);
    // A result line on standard output, written at once.
    void PrintLine(const std::string& line);
    // A line that sums up the job (the count's statistics): a result line, or on standard error once standard
    // output has closed, so that the figures are not lost with it.
    void PrintSummaryLine(const std::string& line);
    // A remark on standard error that does not end the job.
    void Warn(const std::string& text);
    // The program ends `quiet` after the port has closed instead of at once: the line stays silent that long.
    void HoldExitAfterClose(std::chrono::milliseconds quiet) { m_exitHold = quiet; }

    [[nodiscard]] CCliHost& Host() { return *m_pHost; }
    // The job's instrument session, which its host owns.
    [[nodiscard]] session::CInstrumentSession& Session() { return m_pHost->Session(); }
    [[nodiscard]] const CliOptions& Options() const { return m_options; }
    [[nodiscard]] const settings::CProfile& Profile() const { return m_profile; }
    [[nodiscard]] CProgressDisplay& ProgressShown() { return m_progress; }

    // IHostEvents
    void Identified(const std::string& identification) override;
    void PortFailed(const std::string& error) override;
    void LinkLost(const std::string& advice) override;
    // Said on standard error; the job goes on once the device is back.
    void DeviceAwaited(const std::string& advice) override;
    void Message(const std::string& text) override;
    void Progress(const std::string& label, int position, int upper) override;
    void ProgressEnded() override;
    void Ended() override;

private:
    // Closes the port, once the exchange in flight (if any) has ended, and ends the event loop.
    void Close();
    void Quit();
    // "port: " before a station's remarks, nothing for the one instrument of a run.
    [[nodiscard]] std::string Station() const;

    CliOptions m_options;
    settings::CProfile m_profile;
    std::unique_ptr<CCliHost> m_pHost;
    CProgressDisplay m_progress;
    std::optional<int> m_status;
    bool m_bQuitting = false;
    std::chrono::milliseconds m_exitHold{0};
    std::function<void()> m_ended;
    std::string m_strStation;
    bool m_bQuiet = false;
    // Result lines waiting in the output buffer go out at least this often.
    static constexpr std::chrono::milliseconds FLUSH_INTERVAL{50};
    void FlushOutput();
    // A write to standard output failed with EPIPE: nothing more goes there, and the job is stopped.
    void NoteOutputError();
    bool m_bOutputClosed = false;
    bool m_bTerminalOutput = false;
    std::chrono::steady_clock::time_point m_lastFlush;
    QTimer m_flushLater;
};

}  // namespace metercli
