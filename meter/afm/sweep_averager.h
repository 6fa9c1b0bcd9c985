#pragma once

// Averaging and hold over successive sweeps of the same length: the mean of the last N sweeps, or each
// point's highest or lowest level since the last reset. The caller resets it when the sweep's frequencies
// change, since a hold across two sets of frequencies would mix two axes.

// Standard
#include <cstddef>
#include <span>
#include <vector>

namespace afm {

enum class HoldMode { Off, Average, MaxHold, MinHold };

class CSweepAverager {
public:
    static constexpr int COUNT_MIN = 1;
    static constexpr int COUNT_MAX = 64;

    // Resets when the mode or the count changes. The count (limited to COUNT_MIN..COUNT_MAX) matters for
    // Average only.
    void SetMode(HoldMode mode, int count);
    [[nodiscard]] HoldMode Mode() const { return m_mode; }
    [[nodiscard]] int Count() const { return m_count; }

    // A sweep of another length than the ones before starts afresh with it.
    void Add(std::span<const double> volts);
    // Off: the last sweep; Average: the mean of the last min(N, Sweeps()); MaxHold/MinHold: the highest or
    // lowest level of each point. Empty before the first Add after a reset.
    [[nodiscard]] std::span<const double> Result() const { return m_result; }
    void Reset();
    // The sweeps that the result is made of.
    [[nodiscard]] int Sweeps() const { return m_sweeps; }

private:
    HoldMode m_mode = HoldMode::Off;
    int m_count = 1;
    int m_sweeps = 0;
    std::vector<double> m_result;
    // Average: the last m_count sweeps one after another, the oldest at m_oldest, and their sum per point.
    std::vector<double> m_ring;
    std::vector<double> m_sum;
    std::size_t m_oldest = 0;
};

}  // namespace afm
