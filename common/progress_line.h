#pragma once

// The one line that shows a long job's progress on a terminal (a chip written or read, a firmware image sent),
// and when to draw it again. The caller writes "\r" before the line and "\x1b[K" after it, so that a line
// shorter than the last one leaves nothing of it behind.

// Standard
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// "WRITE TO CHIP [##########..........]  50%  1.2 KiB/s  0:14 left": `label`, a bar, the share of `total`
// bytes that `done` are, the average rate since the job started `elapsed` ago and the time left at that
// rate. Until a rate can be told (no byte done yet, or less than 0.2 s gone) rate and time left show "--";
// a time left beyond 99:59:59 shows "--" too. 100% and a full bar only once `done` reaches `total`; a total
// of 0 is a job with nothing left to do.
//
// The line is at most `columns` - 1 characters wide (a character counts one column): a character written in
// a terminal's last column leaves many terminals waiting to wrap, and the clear that follows then erases it,
// or the next "\r" returns to a new line. When the width is short the bar shrinks, then goes, then the time
// left, then the rate, then the end of the label.
[[nodiscard]] std::string FormatProgressLine(std::uint64_t done, std::uint64_t total,
                                             std::chrono::steady_clock::duration elapsed, int columns,
                                             std::string_view label);

// Says when the progress line is worth drawing again: a terminal redrawn on every block of a fast job
// spends more time drawing than the job does. The clock is given, so that the decision is a function of it.
class CProgressThrottle {
public:
    static constexpr std::chrono::milliseconds kRedrawInterval{100};

    // Whether to draw position `done` of `total` at `now`: always the first position asked about and the
    // final one (`done` reaching `total`), any other once `kRedrawInterval` has passed since the last
    // drawing. A yes counts as drawn.
    [[nodiscard]] bool IsRedrawDue(std::uint64_t done, std::uint64_t total,
                                   std::chrono::steady_clock::time_point now);

private:
    std::optional<std::chrono::steady_clock::time_point> m_lastDrawn;
};

}  // namespace cli
