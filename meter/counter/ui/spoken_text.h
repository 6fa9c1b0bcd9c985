#pragma once

// What the FREQ page paints as pictures or drawing but a screen reader needs as text: the reading on the
// digit pictures, the statistics drawn in the chart.
//
// A CSpokenText is an element of the accessibility tree laid over what it speaks for: it paints nothing
// but a focus mark and lets the mouse through. Its text is made only when asked for, by a screen reader
// or by Changed while accessibility is on, so that a page updated many times a second does no work for
// screen readers while none listens.

// Project
#include "common/ui/announce.h"
#include "common/ui/spoken_notice.h"

// Qt
#include <QAccessible>
#include <QColor>
#include <QString>
#include <QWidget>

// Standard
#include <functional>

class QPainter;

namespace counter {

// The mark of a widget that has the focus: a frame FOCUS_FRAME_WIDTH pixels wide along its edge.
inline constexpr int FOCUS_FRAME_WIDTH = 2;
void PaintFocusFrame(QWidget& widget, QPainter& painter, const QColor& colour);

class CSpokenText : public QWidget {
    Q_OBJECT
public:
    // `text` makes the text to speak; `description` says what it is.
    CSpokenText(std::function<QString()> text, const QString& description, QWidget* parent);

    [[nodiscard]] QString Text() const { return m_text(); }
    // The text may have changed: a screen reader hears of it if it did, once the handler that changed it
    // has returned, so that the steps of one change (a new count clears the notice, then shows its digits)
    // are told as one.
    void Changed();
    // While it has the focus, a screen reader says the text as it changes, at most once every `interval`
    // and never before the last has been said whole.
    void SpeakWhileFocused(pacing::Milliseconds interval);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::function<QString()> m_text;
    dialogs::CPacedTelling* m_pTelling = nullptr;
    QString m_announced;
    bool m_bAnnouncing = false;
};

}  // namespace counter
