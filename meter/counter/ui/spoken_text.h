#pragma once

// What the FREQ page paints as pictures or drawing but a screen reader needs as text: the reading on the
// digit pictures, the statistics drawn in the chart.
//
// A CSpokenText is an element of the accessibility tree laid over what it speaks for: it paints nothing
// but a focus mark and lets the mouse through. Its text is made only when asked for, by a screen reader
// or by Changed while accessibility is on, so that a page updated many times a second does no work for
// screen readers while none listens.

// Qt
#include <QAccessible>
#include <QColor>
#include <QString>
#include <QWidget>

// Standard
#include <functional>

class QPainter;

namespace counter {

// Qt passes accessibility events on only while a screen reader's bridge is active. A program without one
// (the tests, on the offscreen platform) can take the page's events with a handler of its own instead.
using AnnouncementHandler = void (*)(QAccessibleEvent* event);
void SetAnnouncementHandler(AnnouncementHandler handler);
// Whether anyone hears of changes: when not, the page builds no text for them.
[[nodiscard]] bool Announcing();
void Announce(QAccessibleEvent& event);

// Tells a screen reader that `object`'s name is now `text()`, when it listens and the name is not
// `announced`, the one last told (which it then becomes).
void AnnounceNameChange(QObject* object, QString& announced, const std::function<QString()>& text);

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QString()> m_text;
    QString m_announced;
    bool m_bAnnouncing = false;
};

}  // namespace counter
