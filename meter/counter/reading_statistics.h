#pragma once

// Running statistics of the counter's frequency readings, one reading at a time, in constant memory:
// count, mean, standard deviation, minimum, maximum and the Allan deviation at the gate time.
//
// Mean and variance follow Welford's update, which stays accurate where the spread is tiny beside the
// value (a 10 MHz signal that wanders by a hundredth of a hertz); summing the values and their squares
// would cancel away every digit of such a spread.
//
// The Allan deviation is the two-sample deviation of consecutive frequency readings, in hertz:
//     sigma(tau) = sqrt( sum over the S steps of (f[i+1] - f[i])^2 / (2 S) )
// tau being the gate time; M readings make M - 1 steps. A pause (the counter was not read for a while)
// leaves out the step across it, which spans far more than one gate. Divided by the mean it is the usual
// fractional-frequency Allan deviation sigma_y(tau). The counter leaves a short pause between one gate and
// the next, which this estimate ignores.

// Standard
#include <cstdint>
#include <optional>

namespace counter {

class CReadingStatistics {
public:
    void Add(double hz);
    void Reset() { *this = CReadingStatistics(); }
    // The next reading follows a gap: no step is taken across it.
    void Pause() { m_bPaused = m_count > 0; }

    [[nodiscard]] std::uint64_t Count() const { return m_count; }
    // nullopt until there is a reading.
    [[nodiscard]] std::optional<double> Mean() const;
    [[nodiscard]] std::optional<double> Minimum() const;
    [[nodiscard]] std::optional<double> Maximum() const;
    // The sample standard deviation (divided by n - 1); nullopt below two readings.
    [[nodiscard]] std::optional<double> StandardDeviation() const;
    // In hertz, as above; nullopt until there is a step.
    [[nodiscard]] std::optional<double> AllanDeviation() const;
    // The Allan deviation divided by the mean; nullopt until there is a step or for a mean of zero.
    [[nodiscard]] std::optional<double> FractionalAllanDeviation() const;

private:
    std::uint64_t m_count = 0;
    double m_mean = 0;
    double m_squaredDeviations = 0;  // Welford's M2: the sum of squared deviations from the running mean
    double m_minimum = 0;
    double m_maximum = 0;
    double m_last = 0;
    double m_squaredSteps = 0;  // the sum of (f[i+1] - f[i])^2
    std::uint64_t m_steps = 0;
    bool m_bPaused = false;
};

}  // namespace counter
