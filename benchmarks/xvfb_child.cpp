#include "benchmarks/xvfb_child.h"

// project
#include "benchmarks/simulator_child.h"

// system
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// standard
#include <chrono>
#include <cstdlib>

namespace bench {

namespace {

constexpr auto kPatience = std::chrono::seconds(10);
constexpr const char* kServer = "Xvfb";

// Reads what `fd` gives until a line feed, end of file or `deadline`.
std::string ReadLine(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string line;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd wait{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) <= 0) return line;
        char byte = 0;
        if (::read(fd, &byte, 1) != 1 || byte == '\n') return line;
        line += byte;
    }
}

}  // namespace

CXvfbChild::CXvfbChild() {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw CBenchFailure("cannot start Xvfb: no pipe");
    m_pid = ::fork();
    if (m_pid == 0) {
        // The server writes its display number to its standard output (-displayfd 1) once it accepts
        // connections; its log goes nowhere. It ends when the benchmark ends, even by SIGKILL.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(pipe[1], STDOUT_FILENO);
        const int nowhere = ::open("/dev/null", O_WRONLY);
        if (nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
        ::execlp(kServer, kServer, "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    if (m_pid < 0) {
        ::close(pipe[0]);
        throw CBenchFailure("cannot start Xvfb: fork failed");
    }
    const std::string number = ReadLine(pipe[0], std::chrono::steady_clock::now() + kPatience);
    ::close(pipe[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        throw CBenchFailure("Xvfb named no display (is it installed?)");
    }
    m_display = ":" + number;
}

CXvfbChild::~CXvfbChild() {
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

}  // namespace bench
