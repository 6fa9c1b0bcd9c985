#pragma once

// Shows a window's changes at most once a frame. Parts of a window can change far faster than a screen
// shows pictures: a status lamp turns green and red again with every reply, a readout changes with every
// sweep, thousands of times a second. Each repaint Qt makes of them is a paint and, on an X server, a
// transfer of the pixels to the server, which costs the window thread more than the change itself; and the
// eye sees none of the pictures in between. The pacer lets a repaint through at once when the last one was
// at least a frame ago, and otherwise holds it until the frame has passed; it then paints the window as it
// is, so the latest state of every control is on the screen within a frame and nothing is lost.
//
// Only the repaints that Qt gathers from update() are paced; a paint the window system asks for (an
// uncovered area) and repaint() still happen at once.

// Project
#include "common/ui/frame_pacer.h"

// Qt
#include <QObject>

class QWidget;

namespace dialogs {

class CPresentPacer : public QObject {
    Q_OBJECT
public:
    // Paces the repaints of the top-level `window`, whose child the pacer becomes.
    explicit CPresentPacer(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Present();

    QWidget* m_window;
    CFramePacer m_pacer;
    bool m_presenting = false;
};

}  // namespace dialogs
