#include "benchmarks/simulator_child.h"

// project
#include "benchmarks/process_clock.h"
#include "link/port_settings.h"

// system
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// standard
#include <array>
#include <atomic>
#include <cerrno>
#include <string>

namespace bench {

namespace {

// The running simulators, for the signal handler: lock-free atomics are all it may touch.
std::array<std::atomic<pid_t>, 16> g_running{};

void Register(pid_t process) {
    for (std::atomic<pid_t>& slot : g_running) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, process)) return;
    }
}

void Unregister(pid_t process) {
    for (std::atomic<pid_t>& slot : g_running) {
        pid_t expected = process;
        slot.compare_exchange_strong(expected, 0);
    }
}

// Collected as well, so that none is left as a zombie where the process that inherits it does not reap.
void KillRunning() {
    for (std::atomic<pid_t>& slot : g_running) {
        if (const pid_t process = slot.load(); process > 0 && ::kill(process, SIGKILL) == 0)
            ::waitpid(process, nullptr, 0);
    }
}

// Made before the limit can strike: the handler may not format text.
std::string g_timeLimitMessage;

extern "C" void OnTimeLimit(int) {
    KillRunning();
    [[maybe_unused]] const ssize_t written =
        ::write(STDERR_FILENO, g_timeLimitMessage.data(), g_timeLimitMessage.size());
    ::_exit(3);
}

extern "C" void OnEndingSignal(int signal) {
    KillRunning();
    // End the way the signal would have ended the program without this handler.
    ::signal(signal, SIG_DFL);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

}  // namespace

CSimulatorChild::CSimulatorChild(std::vector<std::string> options) : m_process(std::move(options)) {
    if (!m_process.Started()) throw CBenchFailure(std::string("cannot start ") + INSTRUMENT_SIM_PATH);
    Register(m_process.Pid());
    const std::optional<std::string> device = m_process.ReadLine();
    if (!device || device->empty()) {
        Unregister(m_process.Pid());
        throw CBenchFailure("the simulator named no device (see its message above, if any)");
    }
    m_device = *device;
}

CSimulatorChild::~CSimulatorChild() {
    const pid_t process = m_process.Pid();
    // SIGTERM lets it remove its --link; the process object kills what does not end in time.
    (void)m_process.Stop(SIGTERM);
    Unregister(process);
}

std::uint64_t CSimulatorChild::LineBytes() const {
    const std::optional<ByteCounts> counts = ProcessByteCounts(m_process.Pid());
    if (!counts) {
        throw CBenchFailure("cannot read what the simulator has read and written (/proc/" +
                            std::to_string(m_process.Pid()) + "/io)");
    }
    return counts->read + counts->written;
}

settings::CProfile CSimulatorChild::MeterSettings(const std::filesystem::path& file) const {
    settings::CProfile profile(file);
    if (const std::error_code error = profile.WriteString(commlink::kComSection, "Port", m_device))
        throw CBenchFailure(file.string() + ": " + error.message());
    return profile;
}

void EndSimulatorsWithTheProgram(std::chrono::seconds limit) {
    struct sigaction action{};
    ::sigemptyset(&action.sa_mask);
    action.sa_handler = OnEndingSignal;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE})
        ::sigaction(signal, &action, nullptr);
    g_timeLimitMessage = std::string(program_invocation_short_name) + ": still running after " +
                         std::to_string(limit.count()) + " s, something did not end; stopped\n";
    action.sa_handler = OnTimeLimit;
    ::sigaction(SIGALRM, &action, nullptr);
    ::alarm(static_cast<unsigned>(limit.count()));
}

}  // namespace bench
