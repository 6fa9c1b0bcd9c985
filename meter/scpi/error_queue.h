#pragma once

// The instrument's error/event queue, read oldest first by SYSTem:ERRor?. When it is full the newest entry
// becomes -350 "Queue overflow", so the client learns that errors were lost and still reads the first ones,
// which usually explain the rest.

// Project
#include "scpi/scpi_error.h"

// Standard
#include <cstddef>
#include <deque>

namespace scpi {

class CErrorQueue {
public:
    static constexpr std::size_t DEFAULT_CAPACITY = 16;

    explicit CErrorQueue(std::size_t capacity = DEFAULT_CAPACITY);

    // Code 0 (No error) is not queued.
    void Push(Error error);
    // The oldest entry, taken out; {0, ""} (No error) when the queue is empty.
    Error Next();
    void Clear();
    [[nodiscard]] std::size_t Size() const;
    // The next push turns the newest entry into the overflow.
    [[nodiscard]] bool Full() const { return m_errors.size() >= m_capacity; }

private:
    std::size_t m_capacity;
    std::deque<Error> m_errors;
};

}  // namespace scpi
