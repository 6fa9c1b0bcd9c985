#pragma once

// The exit statuses of meter-cli, as scripts test them. EXIT_STATUS_TABLE is what --help prints; the
// manual page, the README and docs/scpi.md carry the same table, word for word.

// Standard
#include <csignal>
#include <string_view>

namespace metercli {

inline constexpr int EXIT_DONE = 0;
// The instrument answered, but the job failed: a verify error, a chip not blank, an upgrade refused.
inline constexpr int EXIT_JOB_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;
// A file could not be read or written.
inline constexpr int EXIT_FILE = 3;
// No device, or the link was lost.
inline constexpr int EXIT_NO_DEVICE = 4;
// serve could not listen on its address and port: nothing of the instrument's doing.
inline constexpr int EXIT_CANNOT_LISTEN = 5;
// Stopped by a signal: 128 and its number, as the shell reports a program that a signal ended.
inline constexpr int EXIT_SIGNAL_BASE = 128;
inline constexpr int EXIT_HANG_UP = EXIT_SIGNAL_BASE + SIGHUP;
inline constexpr int EXIT_INTERRUPTED = EXIT_SIGNAL_BASE + SIGINT;
inline constexpr int EXIT_TERMINATED = EXIT_SIGNAL_BASE + SIGTERM;
// Standard output closed (the reader of a pipe went, as head does): the job stops as on Ctrl+C, with the
// status the shell gives a program that SIGPIPE ended, so that scripts see what they saw before.
inline constexpr int EXIT_OUTPUT_CLOSED = EXIT_SIGNAL_BASE + SIGPIPE;

struct ExitStatusRow {
    int status;
    std::string_view meaning;
};

inline constexpr ExitStatusRow EXIT_STATUS_TABLE[] = {
    {EXIT_DONE, "done; also a count or sweep with -n 0, and serve, stopped by Ctrl+C, SIGTERM, SIGHUP or a "
                "standard output that closed"},
    {EXIT_JOB_FAILED, "the instrument answered, but the job failed: a verify error, a chip not blank, an upgrade "
                      "refused, a chip of a production run that failed, a count with a reading over range"},
    {EXIT_USAGE, "usage: an unknown command or option, a bad value, a chip the catalogue lacks"},
    {EXIT_FILE, "a file could not be read or written"},
    {EXIT_NO_DEVICE, "no device, or the link was lost"},
    {EXIT_CANNOT_LISTEN, "serve could not listen on its address and port"},
    {EXIT_HANG_UP, "stopped by SIGHUP (the terminal closed)"},
    {EXIT_INTERRUPTED, "stopped by Ctrl+C (SIGINT)"},
    {EXIT_OUTPUT_CLOSED, "stopped because standard output closed (the reader of a pipe ended, as head does)"},
    {EXIT_TERMINATED, "stopped by a termination request (SIGTERM)"},
};

}  // namespace metercli
