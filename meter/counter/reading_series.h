#pragma once

// The readings of one run of the counter with unchanged gate and input: their statistics and the latest
// few for the strip chart. A change of gate or input starts a new run, since readings of two gates are
// not samples of one quantity at one resolution.

// Project
#include "counter/counter_reading.h"
#include "counter/reading_statistics.h"

// Standard
#include <cstddef>
#include <deque>

namespace counter {

class CReadingSeries {
public:
    // The strip chart shows this many of the latest readings.
    static constexpr std::size_t RECENT_READINGS = 200;

    explicit CReadingSeries(CounterChoices choices) : m_choices(choices) {}

    // Empties the run and starts one for `choices`.
    void Restart(CounterChoices choices);
    // Takes a reading measured with the run's choices; one measured with others (set up before the last
    // change), or one that gives no frequency (an unknown gate, a count over range), is left out: a full-scale
    // count in the mean and the chart would pass for a steady input. Returns whether it was taken.
    bool Add(const CounterReading& reading);
    // The counter is not read for a while; the run goes on when readings come again.
    void Pause() { m_statistics.Pause(); }

    [[nodiscard]] CounterChoices Choices() const { return m_choices; }
    [[nodiscard]] const CReadingStatistics& Statistics() const { return m_statistics; }
    // Frequencies in hertz, oldest first.
    [[nodiscard]] const std::deque<double>& Recent() const { return m_recent; }

private:
    CounterChoices m_choices;
    CReadingStatistics m_statistics;
    std::deque<double> m_recent;
};

}  // namespace counter
