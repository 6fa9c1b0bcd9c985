#pragma once

// The exit statuses of meter-cli, as scripts test them.

namespace metercli {

inline constexpr int EXIT_DONE = 0;
// The instrument answered, but the job failed: a verify error, a chip not blank, an upgrade refused.
inline constexpr int EXIT_JOB_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;
// A file could not be read or written.
inline constexpr int EXIT_FILE = 3;
// No device, or the link was lost.
inline constexpr int EXIT_NO_DEVICE = 4;
// Stopped by a signal: 128 and its number, as the shell reports a program that a signal ended.
inline constexpr int EXIT_SIGNAL_BASE = 128;

}  // namespace metercli
