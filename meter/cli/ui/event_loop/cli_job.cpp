#include "cli/ui/event_loop/cli_job.h"

// Project
#include "cli/ui/event_loop/interrupt_notice.h"
#include "common/json_line.h"

// Qt
#include <QCoreApplication>
#include <QTimer>

// Standard
#include <cerrno>
#include <cstdio>

// System
#include <unistd.h>

namespace metercli {

CJob::CJob(const CliOptions& options, const settings::CProfile& profile, commlink::CPortSettings portSettings)
    : m_options(options),
      m_profile(profile),
      m_pHost(std::make_unique<CCliHost>(std::move(portSettings), profile, *this)),
      m_bTerminalOutput(::isatty(STDOUT_FILENO) == 1) {
    m_flushLater.setSingleShot(true);
    m_flushLater.setInterval(FLUSH_INTERVAL);
    QObject::connect(&m_flushLater, &QTimer::timeout, [this] { FlushOutput(); });
}

CJob::~CJob() = default;

int CJob::Run() {
    if (Prepare()) Connect();
    if (!m_bQuitting) QCoreApplication::exec();
    FlushOutput();
    m_progress.End();
    return m_status.value_or(EXIT_DONE);
}

bool CJob::Start(bool quiet) {
    m_bQuiet = quiet;
    const bool prepared = Prepare();
    m_bQuiet = false;
    return prepared;
}

void CJob::Connect() {
    // Handed to the event loop: the connect runs once the loop is there to carry its exchanges.
    QMetaObject::invokeMethod(
        m_pHost.get(), [this] { Session().Engine().OnConnect(); }, Qt::QueuedConnection);
}

void CJob::NameStation(std::string station) {
    m_strStation = std::move(station);
    m_progress.Silence();
}

void CJob::Interrupt(int exitStatus) {
    if (Finished()) return;
    m_progress.End();
    if (exitStatus == EXIT_OUTPUT_CLOSED) Warn("standard output closed: stopped");
    Interrupted(exitStatus);
}

void CJob::Interrupted(int exitStatus) {
    Warn("stopped");
    Finish(exitStatus);
}

void CJob::Finish(int status) {
    if (m_status) return;
    m_status = status;
    m_progress.End();
    // Decided once the event in progress has been handled. A job mostly ends from inside the handling of a
    // reply, where the state machine still counts that exchange as in flight: asked then, it would wait out
    // its whole closing delay for a reply that has already come.
    QMetaObject::invokeMethod(m_pHost.get(), [this] { Close(); }, Qt::QueuedConnection);
}

void CJob::Close() {
    control::CProtocolEngine& engine = Session().Engine();
    if (engine.ExchangeInFlight()) {
        // The state machine closes the port once the reply has come or its short wait has passed, then
        // ends (Ended).
        engine.OnCloseRequest();
        return;
    }
    Session().Link().ClosePort();
    Quit();
}

void CJob::Quit() {
    // The port closed by the job and then the state machine's end of the conversation: one end.
    if (m_bQuitting) return;
    m_bQuitting = true;
    // Not from inside a handler that is still using the job: the loop ends after it has returned.
    QTimer::singleShot(m_exitHold, m_pHost.get(), [this] {
        if (m_ended)
            m_ended();
        else
            QCoreApplication::exit(0);
    });
}

void CJob::Fail(int status, const std::string& why) {
    if (Finished()) return;
    m_progress.End();
    FlushOutput();
    std::fprintf(stderr, "meter-cli: %s%s\n", Station().c_str(), why.c_str());
    Finish(status);
}

std::string CJob::Station() const { return m_strStation.empty() ? std::string() : m_strStation + ": "; }

void CJob::PrintLine(const std::string& line) {
    if (m_bOutputClosed) return;
    if (!m_strStation.empty()) {
        if (m_options.json && line.starts_with('{')) {
            std::fwrite("{", 1, 1, stdout);
            const std::string port = cli::CJsonLine().Add("port", m_strStation).Text();
            // The port's member, then the line's own, in one object.
            std::fwrite(port.data() + 1, 1, port.size() - 2, stdout);
            if (line.size() > 2) std::fputc(',', stdout);
            std::fwrite(line.data() + 1, 1, line.size() - 1, stdout);
        } else {
            std::fwrite(m_strStation.data(), 1, m_strStation.size(), stdout);
            std::fwrite(": ", 1, 2, stdout);
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
    } else {
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    std::fputc('\n', stdout);
    NoteOutputError();
    // A person at a terminal sees each line as it comes. A pipe gets them in batches at least every
    // FLUSH_INTERVAL: a write per line would cost a sweep at full speed more than its own formatting.
    if (m_bTerminalOutput) {
        FlushOutput();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastFlush >= FLUSH_INTERVAL) {
        FlushOutput();
    } else if (!m_flushLater.isActive()) {
        m_flushLater.start();
    }
}

void CJob::FlushOutput() {
    m_flushLater.stop();
    if (!m_bOutputClosed) {
        std::fflush(stdout);
        NoteOutputError();
    }
    m_lastFlush = std::chrono::steady_clock::now();
}

void CJob::NoteOutputError() {
    if (m_bOutputClosed || !std::ferror(stdout) || errno != EPIPE) return;
    m_bOutputClosed = true;
    // Through the loop, as Ctrl+C comes: every job of the run stops, after the handler now running.
    CInterruptNotice::OutputClosed();
}

void CJob::PrintSummaryLine(const std::string& line) {
    if (!m_bOutputClosed) {
        PrintLine(line);
        return;
    }
    std::fprintf(stderr, "%s%s\n", Station().c_str(), line.c_str());
}

void CJob::Warn(const std::string& text) {
    if (m_bQuiet) return;
    m_progress.End();
    // What was said before comes before it, also where both streams go to one file.
    FlushOutput();
    std::fprintf(stderr, "meter-cli: %s%s\n", Station().c_str(), text.c_str());
}

// ---- events of the conversation -----------------------------------------------------------------------

void CJob::Identified(const std::string& identification) {
    if (!Finished()) Connected(identification);
}

void CJob::PortFailed(const std::string& error) { Fail(EXIT_NO_DEVICE, error); }

void CJob::LinkLost(const std::string& advice) { Fail(EXIT_NO_DEVICE, "No device. " + advice); }

void CJob::DeviceAwaited(const std::string& advice) {
    if (!Finished()) Warn("No device. " + advice);
}

void CJob::Message(const std::string& text) {
    if (!Finished()) Warn(text);
}

void CJob::Progress(const std::string& label, int position, int upper) {
    if (!Finished()) m_progress.Show(label, position, upper);
}

void CJob::ProgressEnded() { m_progress.End(); }

void CJob::Ended() {
    Session().Link().ClosePort();
    if (!m_status) m_status = EXIT_DONE;
    Quit();
}

}  // namespace metercli
