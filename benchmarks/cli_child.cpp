/*
 * Spawns the command-line program with its standard output on a pipe and reads that pipe against
 * deadlines. All reading goes through one routine that appends to a shared buffer, from which
 * lines are then taken or counted, so unfinished text carries over from one call to the next. A
 * positive process id means the child has not been collected yet; waiting for its exit clears it,
 * and signalling and destruction depend on that. Failures are thrown with the step's name and
 * whatever the child wrote on standard error.
 */
#include "benchmarks/cli_child.h"

// project
#include "benchmarks/simulator_child.h"

// system
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// standard
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace bench {

namespace {

constexpr std::chrono::milliseconds kBatchTime{20};

// Rounds up, so the last fraction of a millisecond is slept through rather than spent on repeated
// polls with a timeout of 0: 0.4 ms left gives 1, a past deadline gives 0.
int MillisecondsUntil(CCliChild::Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - CCliChild::Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

}  // namespace

CCliChild::CCliChild(const std::vector<std::string>& arguments, std::filesystem::path errorFile)
    : m_errorFile(std::move(errorFile)) {
    int pipe[2];
    // Close-on-exec keeps both original ends out of the child. The copy made by dup2 below does
    // not carry the flag, so standard output survives the exec.
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw CBenchFailure(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // This copy becomes the only write end once the parent has closed its own, which is what lets
    // the parent see the end of the output when the child exits.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words{METER_CLI_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers refer into `words`, which must therefore stay alive and unchanged until the
    // spawn call has returned.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    m_started = Clock::now();
    const int error = ::posix_spawn(&m_pid, METER_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    m_output = pipe[0];
    // posix_spawn returns its error number instead of setting errno, hence strerror(error).
    if (error != 0) {
        m_pid = -1;
        throw CBenchFailure(std::string("cannot start ") + METER_CLI_PATH + ": " + std::strerror(error));
    }
}

// A child that was never collected is killed and then waited for, so it does not remain as a
// zombie. After a successful Wait the id is -1 and only the pipe is closed.
CCliChild::~CCliChild() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_output);
}

bool CCliChild::ReadSome(Clock::time_point deadline) {
    for (;;) {
        pollfd ready{m_output, POLLIN, 0};
        const int count = ::poll(&ready, 1, MillisecondsUntil(deadline));
        if (count < 0 && errno == EINTR) continue;
        // True says only that the end of the output has not been seen; nothing may have been
        // appended. Callers therefore check the clock themselves.
        if (count <= 0) return true;
        // A pipe's whole default capacity at once.
        std::array<char, 65536> chunk;
        const ssize_t got = ::read(m_output, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        // A closed pipe also wakes poll, and the read then returns 0, which is how the end of the
        // output is noticed.
        if (got <= 0) return false;
        m_buffered.append(chunk.data(), static_cast<std::size_t>(got));
        return true;
    }
}

std::string CCliChild::ReadLine(Clock::time_point deadline, const std::string& step) {
    for (;;) {
        // The buffer is searched before the clock is checked, so a line that has already arrived
        // is returned even when the deadline has passed.
        if (const std::size_t end = m_buffered.find('\n'); end != std::string::npos) {
            std::string line = m_buffered.substr(0, end);
            m_buffered.erase(0, end + 1);
            return line;
        }
        if (Clock::now() >= deadline) Fail(step, "no line in time");
        if (!ReadSome(deadline)) Fail(step, "meter-cli ended");
    }
}

std::size_t CCliChild::CountLinesUntil(Clock::time_point deadline, const std::string& step) {
    std::size_t lines = 0;
    while (Clock::now() < deadline) {
        // Read in batches: a wake-up for every line would take CPU time from meter-cli and the simulator on
        // a machine with few cores, which the bare client it is compared with does not pay. A batch stays
        // far below what the pipe holds.
        std::this_thread::sleep_for(std::min<Clock::duration>(kBatchTime, deadline - Clock::now()));
        if (!ReadSome(deadline)) Fail(step, "meter-cli ended");
        // Only what has come is kept: a sweep's lines are long and many.
        const std::size_t lastEnd = m_buffered.rfind('\n');
        // No line has ended yet; the partial text stays buffered until its newline arrives.
        if (lastEnd == std::string::npos) continue;
        // With "a\nb\nc" buffered, `lastEnd` is 3, two lines are counted and "c" is kept for the
        // next batch.
        lines += static_cast<std::size_t>(std::count(m_buffered.begin(), m_buffered.begin() + lastEnd + 1, '\n'));
        m_buffered.erase(0, lastEnd + 1);
    }
    return lines;
}

CCliChild::Exit CCliChild::Wait(Clock::time_point deadline, const std::string& step) {
    // The output ends when the program does; collecting it then does not wait.
    while (ReadSome(deadline)) {
        if (Clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            // The process id stays set here, so the destructor still collects the killed child as
            // the exception unwinds.
            Fail(step, "meter-cli still running; killed");
        }
    }
    Exit exit;
    int status = 0;
    rusage usage{};
    // wait4 gives the resource usage of this one child, so other children of the benchmark do not
    // enter its CPU time.
    while (::wait4(m_pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    exit.at = Clock::now();
    // Once collected, the id may be given to another process; clearing it keeps Signal and the
    // destructor from reaching that one.
    m_pid = -1;
    exit.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    exit.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return exit;
}

void CCliChild::Signal(int signal) const {
    if (m_pid > 0) ::kill(m_pid, signal);
}

// Reads the file afresh at each call, so it can be used while the child runs. A file that cannot
// be opened gives an empty text.
std::string CCliChild::Errors() const {
    std::ifstream in(m_errorFile);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void CCliChild::Fail(const std::string& step, const std::string& what) const {
    const std::string errors = Errors();
    throw CBenchFailure(step + ": " + what + (errors.empty() ? std::string() : "; it says: " + errors));
}

}  // namespace bench
