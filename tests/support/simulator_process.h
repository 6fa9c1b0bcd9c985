#pragma once

// The simulated instrument as a separate process, for end-to-end tests: started with options, its
// standard output read line by line (it prints the device path first), ended with the test.

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

class CSimulatorProcess {
public:
    explicit CSimulatorProcess(std::vector<std::string> arguments);
    ~CSimulatorProcess();
    CSimulatorProcess(const CSimulatorProcess&) = delete;
    CSimulatorProcess& operator=(const CSimulatorProcess&) = delete;

    // The next line the program prints; nullopt when none comes within a few seconds.
    std::optional<std::string> ReadLine();
    // Sends `signal` and returns the exit status; nullopt when the program does not end in time.
    std::optional<int> Stop(int signal);

    [[nodiscard]] bool Started() const { return m_pid > 0 && m_output >= 0; }
    // -1 when the program did not start or Stop has collected it.
    [[nodiscard]] pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_buffered;
};

}  // namespace testsupport
