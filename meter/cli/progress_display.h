#pragma once

// Progress of a long job on standard error, only where that is a terminal: a script or a log file gets
// no bar and no carriage returns.

// Project
#include "common/progress_line.h"

// Standard
#include <chrono>
#include <string>

namespace metercli {

class CProgressDisplay {
public:
    CProgressDisplay();
    // `done` of `total` bytes; drawn at most ten times a second.
    void Show(const std::string& label, long done, long total);
    // Clears the line, so that what follows starts on a clean one.
    void End();
    // Whether progress is shown at all.
    [[nodiscard]] bool OnTerminal() const { return m_bTerminal; }
    // No progress from now on, also on a terminal.
    void Silence() {
        End();
        m_bTerminal = false;
    }

private:
    bool m_bTerminal = false;
    bool m_bShown = false;
    std::string m_strLabel;
    std::chrono::steady_clock::time_point m_start;
    cli::CProgressThrottle m_throttle;
};

}  // namespace metercli
