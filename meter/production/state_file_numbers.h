#pragma once

// The serial numbers of a state file on this computer (serial_state_file.h), shared by every process that
// names the same file, accounted for in a CSV log (number_log.h).
//
// The state file is replaced by a rename each time a number is taken, so a lock on it would be lost with
// the file it was taken on; the lock is on "<state file>.lock" beside it instead, a file that stays (one
// that was removed could be locked by one process while the next one makes a new one and locks that).

// Project
#include "production/serial_numbers.h"

// Standard
#include <chrono>
#include <filesystem>
#include <optional>

namespace production {

// The lock file of `stateFile`.
[[nodiscard]] std::filesystem::path StateLockPath(const std::filesystem::path& stateFile);

// OpenStateFileNumbers, waiting up to `lockWait` for the locks of the state file and the log.
[[nodiscard]] OpenedNumbers OpenStateFileNumbers(const std::filesystem::path& stateFile, const SerialSpec& spec,
                                                 const std::optional<std::filesystem::path>& logFile,
                                                 std::chrono::milliseconds lockWait);

}  // namespace production
