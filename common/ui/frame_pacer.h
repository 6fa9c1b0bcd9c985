#pragma once

// Runs an action at most once a frame, for state that changes faster than the eye can follow (a lamp that
// turns green and red with every reply). The action shows the state as it is when it runs, so the latest
// state is always shown, within a frame of its change, and the states in between are skipped.

// Qt
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Standard
#include <chrono>
#include <functional>

namespace dialogs {

// About one frame of a 60 Hz screen.
inline constexpr std::chrono::milliseconds FRAME{16};

class CFramePacer : public QObject {
    Q_OBJECT
public:
    CFramePacer(std::function<void()> show, QObject* parent);

    // The state has changed. The action runs at the event loop's next turn, after the handler that changed
    // it, when it last ran a frame or more ago, and otherwise when that frame is over; every request until
    // then is answered by that one run.
    void Request();

    // For a caller that can show the state itself at once: true when the action last ran a frame or more
    // ago and no run is waiting; the caller's showing then counts as this frame's.
    [[nodiscard]] bool TakeFrame();

private:
    [[nodiscard]] std::chrono::nanoseconds SinceShown() const;

    std::function<void()> m_show;
    QTimer m_timer;
    QElapsedTimer m_sinceShown;
};

}  // namespace dialogs
