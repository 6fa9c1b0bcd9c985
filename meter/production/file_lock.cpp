#include "production/file_lock.h"

// Project
#include "common/file_access.h"

// Standard
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

// System
#include <sys/file.h>

namespace production {

CFileLock::~CFileLock() {
    if (m_fd >= 0) ::flock(m_fd, LOCK_UN);
}

std::string CFileLock::Take(int fd, const std::filesystem::path& path, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    // Linux has no flock with a time limit; a try that backs off to 20 ms answers within a few
    // milliseconds of the lock's release, and costs nothing worth counting over a wait of seconds.
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return {};
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return fileio::CannotWriteText(path, std::error_code(errno, std::generic_category()));
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            const auto seconds = std::chrono::duration<double>(wait).count();
            char shown[32];
            std::snprintf(shown, sizeof shown, "%.3g", seconds);
            return "The lock file " + path.string() + " stayed locked by another process for " + shown +
                   " s; is a run that uses it hanging?";
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace production
