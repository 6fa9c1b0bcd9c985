#pragma once

// An exclusive flock that is waited for, but not for ever.
//
// The locks of the serial numbers are held for the few milliseconds that a number takes to be moved on
// and logged; a lock held for seconds belongs to a process that hangs (or to a person who holds it by
// hand), and a station that waited for it silently would look hung itself.

// Standard
#include <chrono>
#include <filesystem>
#include <string>

namespace production {

// How long a lock is waited for unless a caller says otherwise.
inline constexpr std::chrono::milliseconds LOCK_WAIT = std::chrono::seconds(10);

// The lock on an open descriptor, released when this goes. Locks conflict between open file descriptions,
// so two objects of one process that each opened the file exclude each other as two processes do.
class CFileLock {
public:
    CFileLock() = default;
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Takes the lock on `fd`, the open file `path`, waiting up to `wait`. Empty on success, else why not,
    // naming `path` (and, for a lock that stayed taken, how long it was waited for).
    [[nodiscard]] std::string Take(int fd, const std::filesystem::path& path, std::chrono::milliseconds wait);

private:
    int m_fd = -1;
};

}  // namespace production
