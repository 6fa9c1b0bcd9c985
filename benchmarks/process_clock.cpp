#include "benchmarks/process_clock.h"

// system
#include <sys/resource.h>
#include <unistd.h>

// standard
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace bench {

namespace {

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// utime and stime of a /proc stat line, in seconds. The command name in parentheses may hold spaces,
// so the fields are counted from the last ')'.
std::optional<double> CpuSecondsOfStat(const std::string& stat) {
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    const std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
    // Fields 14 and 15 of the line; the first after the name is field 3.
    constexpr std::size_t kUserTime = 14 - 3;
    constexpr std::size_t kSystemTime = 15 - 3;
    if (values.size() <= kSystemTime) return std::nullopt;
    const double ticks = std::stod(values[kUserTime]) + std::stod(values[kSystemTime]);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

std::optional<double> ProcessCpuSeconds(pid_t process) {
    return CpuSecondsOfStat(FirstLine(std::filesystem::path("/proc") / std::to_string(process) / "stat"));
}

std::map<pid_t, double> ThreadCpuSeconds() {
    std::map<pid_t, double> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const pid_t thread = std::stoi(entry.path().filename().string());
        // A thread that ends between the listing and the read is simply not there.
        if (const std::optional<double> seconds = CpuSecondsOfStat(FirstLine(entry.path() / "stat")))
            threads[thread] = *seconds;
    }
    return threads;
}

std::string ThreadName(pid_t thread) {
    return FirstLine(std::filesystem::path("/proc/self/task") / std::to_string(thread) / "comm");
}

std::optional<ByteCounts> ProcessByteCounts(pid_t process) {
    std::ifstream in(std::filesystem::path("/proc") / std::to_string(process) / "io");
    ByteCounts counts;
    bool read = false;
    bool written = false;
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value) {
        // "rchar" and "wchar" count every byte through read and write, terminals included; the other
        // keys count only what reaches a disk.
        if (key == "rchar:") {
            counts.read = value;
            read = true;
        } else if (key == "wchar:") {
            counts.written = value;
            written = true;
        }
    }
    if (!read || !written) return std::nullopt;
    return counts;
}

std::string LoadAverages() {
    std::istringstream fields(FirstLine("/proc/loadavg"));
    std::string one, five, fifteen;
    fields >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace bench
