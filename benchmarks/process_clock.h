#pragma once

// What the benchmarks measure with, read from the kernel: CPU time of this process and of its threads,
// and the bytes another process has moved through its read and write calls. Nothing here runs while a
// measurement runs; each figure is a difference of two readings.

// system
#include <sys/types.h>

// standard
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace bench {

// User and system time of the whole process, threads that have ended included.
[[nodiscard]] double ProcessCpuSeconds();

// User and system time of another process, at the kernel's clock tick; nullopt when it is gone.
[[nodiscard]] std::optional<double> ProcessCpuSeconds(pid_t process);

// User and system time of each living thread of this process, by thread id; at the kernel's clock tick
// (10 ms on most machines), so a share over many seconds is what it is good for.
[[nodiscard]] std::map<pid_t, double> ThreadCpuSeconds();

// The name the kernel holds for a thread of this process. A thread started with std::thread keeps the
// name of the thread that started it; Qt names its own threads.
[[nodiscard]] std::string ThreadName(pid_t thread);

struct ByteCounts {
    std::uint64_t read = 0;
    std::uint64_t written = 0;
};

// What `process` has read and written through system calls so far, terminals included; nullopt when
// the kernel does not say (no such process, or no I/O accounting).
[[nodiscard]] std::optional<ByteCounts> ProcessByteCounts(pid_t process);

// The system's 1-, 5- and 15-minute load averages as the kernel prints them.
[[nodiscard]] std::string LoadAverages();

}  // namespace bench
