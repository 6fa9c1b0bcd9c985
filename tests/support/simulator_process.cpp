/*
 * Starts the simulator with its standard output on a pipe, and lets a test read that output by
 * lines and end the process. The constructor reports no error; Started tells whether both process
 * and pipe exist. The process id stays set until Stop has collected the child, and the destructor
 * kills and collects whatever is left.
 */
#include "support/simulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

extern char** environ;

namespace testsupport {

namespace {

constexpr auto kPatience = std::chrono::seconds(5);

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

}  // namespace

CSimulatorProcess::CSimulatorProcess(std::vector<std::string> arguments) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 lacks close-on-exec, so it survives in the program while both original
    // pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    arguments.insert(arguments.begin(), {INSTRUMENT_SIM_PATH, "--exit-with-parent"});
    std::vector<char*> argv;
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&m_pid, INSTRUMENT_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    m_output = pipe[0];
}

CSimulatorProcess::~CSimulatorProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_output >= 0) ::close(m_output);
}

std::optional<std::string> CSimulatorProcess::ReadLine() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        // One read may bring several lines: after "a\nb\n" this call returns "a", and the next
        // finds "b" here without polling.
        if (const std::size_t end = m_buffered.find('\n'); end != std::string::npos) {
            std::string line = m_buffered.substr(0, end);
            m_buffered.erase(0, end + 1);
            return line;
        }
        pollfd descriptor{m_output, POLLIN, 0};
        // The deadline covers the whole line, so pieces that trickle in do not extend it.
        if (::poll(&descriptor, 1, MillisecondsLeft(deadline)) <= 0) return std::nullopt;
        char chunk[256];
        const ssize_t got = ::read(m_output, chunk, sizeof chunk);
        if (got <= 0) return std::nullopt;
        m_buffered.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<int> CSimulatorProcess::Stop(int signal) {
    ::kill(m_pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            // An end by a signal has no exit status and also gives nullopt.
            return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        }
        ::usleep(10'000);
    }
    // m_pid is still set here, so the destructor ends the process with SIGKILL.
    return std::nullopt;
}

}  // namespace testsupport
