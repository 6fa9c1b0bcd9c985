#pragma once

// meter-cli as a child of a benchmark: started with its arguments, its standard output on a pipe that the
// benchmark reads as it comes (so the program never waits on a full pipe), its standard error in a file
// that a failure quotes. Standard error is no terminal, so the program draws no progress line.

// system
#include <sys/types.h>

// standard
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bench {

class CCliChild {
public:
    using Clock = std::chrono::steady_clock;

    // Starts METER_CLI_PATH with `arguments`; throws CBenchFailure when it does not start.
    CCliChild(const std::vector<std::string>& arguments, std::filesystem::path errorFile);
    // Kills the program if it is still running.
    ~CCliChild();
    CCliChild(const CCliChild&) = delete;
    CCliChild& operator=(const CCliChild&) = delete;

    [[nodiscard]] pid_t Pid() const { return m_pid; }
    [[nodiscard]] Clock::time_point Started() const { return m_started; }

    // The next line of standard output; throws CBenchFailure, naming `step`, when none comes by `deadline`.
    std::string ReadLine(Clock::time_point deadline, const std::string& step);
    // Reads standard output until `deadline` and returns how many lines ended in that time; throws
    // CBenchFailure when the program ends before.
    std::size_t CountLinesUntil(Clock::time_point deadline, const std::string& step);

    struct Exit {
        int status = -1;  // the exit status; -1 when a signal ended the program
        Clock::time_point at;
        double cpuSeconds = 0;  // user and system time of the whole run
    };
    // Reads standard output to its end and collects the program; kills it and throws CBenchFailure when
    // it has not ended by `deadline`.
    Exit Wait(Clock::time_point deadline, const std::string& step);
    void Signal(int signal) const;

    // What came on standard output and has not been read as a line.
    [[nodiscard]] const std::string& Output() const { return m_buffered; }
    // What the program wrote on standard error, for a failure's message.
    [[nodiscard]] std::string Errors() const;

private:
    // Appends what comes until `deadline`; false at the end of the output.
    bool ReadSome(Clock::time_point deadline);
    [[noreturn]] void Fail(const std::string& step, const std::string& what) const;

    std::filesystem::path m_errorFile;
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_buffered;
    Clock::time_point m_started;
};

}  // namespace bench
