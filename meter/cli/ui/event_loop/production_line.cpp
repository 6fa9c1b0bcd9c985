/*
 * Runs the write stations in step, one chip round at a time. Run starts them all, opens the shared
 * serial numbers, connects and enters the event loop; from then on the stations' callbacks drive
 * everything. Each end of a chip or station clears its flag in m_busy and calls Advance, which
 * waits until no flag is set and then asks for the next chips or ends the run. The loop is left
 * when the count of ended stations reaches their number.
 */
#include "cli/ui/event_loop/production_line.h"

// Project
#include "production/serial_state_file.h"

// Qt
#include <QCoreApplication>

// Standard
#include <algorithm>
#include <cstdio>

// System
#include <climits>
#include <unistd.h>

namespace metercli {

namespace {

// The array is zeroed and its last byte withheld from the call, because gethostname need not
// terminate a name that it cuts short.
std::string ThisHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

}  // namespace

CProductionLine::CProductionLine(const CliOptions& options, const settings::CProfile& profile,
                                 const commlink::CPortSettings& portSettings)
    : m_options(options), m_strHost(ThisHostName()) {
    m_ports = options.ports;
    if (m_ports.empty()) m_ports.push_back(portSettings.m_strPort);
    for (const std::string& port : m_ports) {
        commlink::CPortSettings settings = portSettings;
        settings.m_strPort = port;
        // The cast is needed because the base is private: make_unique could not convert to it from
        // outside the class. The stations keep working with this object, so it must stay where it
        // is.
        auto station = std::make_unique<CWriteJob>(options, profile, std::move(settings), static_cast<IProductionLine&>(*this));
        if (m_ports.size() > 1) station->NameStation(port);
        station->WhenEnded([this] { StationEnded(); });
        m_stations.push_back(std::move(station));
    }
    m_busy.assign(m_stations.size(), false);
}

CProductionLine::~CProductionLine() = default;

int CProductionLine::Run() {
    // Each station's chip and file are the same: the first to find a fault in them tells it, and the run ends
    // before any instrument is touched.
    bool prepared = true;
    for (const std::unique_ptr<CWriteJob>& station : m_stations) {
        // The stations after a failed one are not started. They take the front station's status,
        // since the front either failed itself or was ended with the failing station's status. Of
        // A, B and C with B failing, A is ended in the inner loop and C here.
        if (!prepared) {
            station->End(m_stations.front()->Status());
        } else if (!station->Start()) {
            prepared = false;
            for (const std::unique_ptr<CWriteJob>& before : m_stations) {
                if (before == station) break;
                before->End(station->Status());
            }
        }
    }
    if (prepared && OpenNumbers()) {
        for (std::size_t index = 0; index < m_stations.size(); ++index) {
            // Marked before the call, so that a station that ends during Connect has its flag
            // cleared instead of set afterwards, which would hold up Advance for good.
            m_busy[index] = true;
            m_stations[index]->Connect();
        }
    }
    QCoreApplication::exec();
    PrintSummary();
    return ExitStatus();
}

// Without a serial specification there is nothing to open, and Numbers() stays null. A database
// takes precedence over a state file.
bool CProductionLine::OpenNumbers() {
    const std::optional<production::SerialSpec>& spec = m_stations.front()->Serial();
    if (!spec) return true;
    std::optional<std::filesystem::path> log;
    if (!m_options.serialLogFile.empty()) log = m_options.serialLogFile;
    production::OpenedNumbers opened;
    if (!m_options.serialDatabase.empty()) {
        opened = production::OpenDatabaseNumbers(m_options.serialDatabase, *spec, log);
    } else {
        const std::filesystem::path state = m_options.serialStateFile.empty()
                                                ? production::DefaultSerialStatePath(m_options.arguments[1])
                                                : m_options.serialStateFile;
        opened = production::OpenStateFileNumbers(state, *spec, log);
    }
    if (!opened.numbers) {
        // The front station alone gets the error text, so it is not repeated for each port.
        m_stations.front()->End(EXIT_FILE, opened.error);
        for (const std::unique_ptr<CWriteJob>& station : m_stations) station->End(EXIT_FILE);
        return false;
    }
    m_pNumbers = std::move(opened.numbers);
    return true;
}

void CProductionLine::ChipEnded(const CWriteJob& station) {
    for (std::size_t index = 0; index < m_stations.size(); ++index)
        if (m_stations[index].get() == &station) m_busy[index] = false;
    Advance();
}

void CProductionLine::StopLine() {
    m_bStopping = true;
    Advance();
}

// The callback does not say which station ended, so the flags of all finished ones are cleared.
// With two stations, the first end leads to Advance and the second leaves the loop.
void CProductionLine::StationEnded() {
    ++m_nEnded;
    for (std::size_t index = 0; index < m_stations.size(); ++index)
        if (m_stations[index]->Finished()) m_busy[index] = false;
    if (m_nEnded == m_stations.size()) {
        QCoreApplication::exit(0);
        return;
    }
    Advance();
}

// Called after each change and does nothing unless the round is over. m_bAsking keeps a second
// call from putting the question twice.
void CProductionLine::Advance() {
    if (std::find(m_busy.begin(), m_busy.end(), true) != m_busy.end()) return;
    const bool anyLeft = std::any_of(m_stations.begin(), m_stations.end(),
                                     [](const std::unique_ptr<CWriteJob>& station) { return !station->Finished(); });
    if (!anyLeft || m_bAsking || m_interrupted) return;
    if (m_bStopping) {
        for (const std::unique_ptr<CWriteJob>& station : m_stations) station->EndRun();
        return;
    }
    // One Enter for every station: the chips go in together, and a station that finished first waits for
    // the others, so that a chip is never taken out of a socket that is still being written.
    if (!m_input) m_input.emplace();
    m_bAsking = true;
    std::fprintf(stderr, m_stations.size() > 1
                             ? "Insert the next chips and press Enter (q and Enter to stop): "
                             : "Insert the next chip and press Enter (q and Enter to stop): ");
    std::fflush(stderr);
    // No line means that the input has ended; it stops the run like q, with a newline because no
    // Enter has closed the prompt's line.
    m_input->AskForLine([this](std::optional<std::string> line) {
        m_bAsking = false;
        if (m_interrupted) return;
        if (!line || *line == "q" || *line == "Q") {
            if (!line) std::fputc('\n', stderr);
            StopLine();
            return;
        }
        // A station may call StopLine from within NextChip, so the flag is tested for each one.
        // The Advance below covers the case that no station is busy after the loop.
        for (std::size_t index = 0; index < m_stations.size(); ++index) {
            if (m_bStopping) break;
            if (m_stations[index]->Finished()) continue;
            m_busy[index] = true;
            m_stations[index]->NextChip();
        }
        Advance();
    });
}

// The first interrupt decides the status. It is stored before the stations are told, so that
// Advance asks for no further chip as they end.
void CProductionLine::Interrupt(int exitStatus) {
    if (m_interrupted) return;
    m_interrupted = exitStatus;
    for (const std::unique_ptr<CWriteJob>& station : m_stations) station->Interrupt(exitStatus);
}

// A single chip on a single port gets no summary. Standard output is flushed first, so that
// buffered result lines come before the counts.
void CProductionLine::PrintSummary() const {
    if (!m_options.repeatChips && m_stations.size() == 1) return;
    std::fflush(stdout);
    ChipCounts all;
    for (std::size_t index = 0; index < m_stations.size(); ++index) {
        const ChipCounts& counts = m_stations[index]->Counts();
        all += counts;
        if (m_stations.size() > 1)
            std::fprintf(stderr, "meter-cli: %s: %s\n", m_ports[index].c_str(), ChipSummary(counts).c_str());
    }
    std::fprintf(stderr, "meter-cli: %s%s\n", m_stations.size() > 1 ? "in all: " : "", ChipSummary(all).c_str());
}

// An interrupt outranks whatever the stations report. Otherwise the maximum is taken, which relies
// on the exit statuses being numbered by severity.
int CProductionLine::ExitStatus() const {
    if (m_interrupted) return *m_interrupted;
    // The worst end of any station: no device over a file fault over a failed chip.
    int status = EXIT_DONE;
    for (const std::unique_ptr<CWriteJob>& station : m_stations) status = std::max(status, station->Status());
    return status;
}

}  // namespace metercli
