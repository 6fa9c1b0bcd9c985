/*
 * Redraws a single progress line in place on standard error while a long job runs. Show notes when
 * a label began, asks the throttle whether a redraw is due and then draws; End wipes the line,
 * after which the next Show starts its rate afresh.
 */
#include "cli/progress_display.h"

// Standard
#include <cstdio>

// System
#include <sys/ioctl.h>
#include <unistd.h>

namespace metercli {

namespace {

int TerminalColumns() {
    winsize size{};
    // A terminal may report zero columns, which counts as no answer.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

CProgressDisplay::CProgressDisplay() : m_bTerminal(::isatty(STDERR_FILENO) == 1) {}

void CProgressDisplay::Show(const std::string& label, long done, long total) {
    if (!m_bTerminal || done < 0 || total < 0) return;
    const auto now = std::chrono::steady_clock::now();
    // A new job, or a new stage of one (the verify after the write), starts its own rate.
    if (!m_bShown || label != m_strLabel) {
        m_start = now;
        m_strLabel = label;
        m_throttle = {};
    }
    const auto position = static_cast<std::uint64_t>(done);
    const auto whole = static_cast<std::uint64_t>(total);
    if (!m_throttle.IsRedrawDue(position, whole, now)) return;
    m_bShown = true;
    const std::string line = cli::FormatProgressLine(position, whole, now - m_start, TerminalColumns(), label);
    // ESC [K erases what a longer earlier line left behind.
    std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
    std::fflush(stderr);
}

void CProgressDisplay::End() {
    if (!m_bShown) return;
    m_bShown = false;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
}

}  // namespace metercli
