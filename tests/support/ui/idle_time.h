#pragma once

// What a window costs while nothing happens: the process's processor time, and an event loop that runs
// with nothing in it but the timer that ends it.

// Qt
#include <QEventLoop>
#include <QTimer>

// System
#include <sys/resource.h>

// Standard
#include <chrono>

namespace support {

inline double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline void Idle(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Percent of one core the process used while idle for `time`.
inline double IdleCpuPercent(std::chrono::milliseconds time) {
    const double before = ProcessCpuSeconds();
    Idle(time);
    return (ProcessCpuSeconds() - before) / std::chrono::duration<double>(time).count() * 100;
}

}  // namespace support
