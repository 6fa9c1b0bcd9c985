#pragma once

// A spin button with no number beside it: a left and a right arrow that step a position within a range,
// one step per click or per Left or Right key (Down and Up, as on any spin box) while it has the focus. The
// position stops at the ends of the range; it never wraps. Holding an arrow down repeats its step, as on any
// desktop spin button. A screen reader meets it as a spin box whose value is the position; the owner names it.

// Qt
#include <QBasicTimer>
#include <QWidget>

namespace dialogs {

class CArrowSpin : public QWidget {
    Q_OBJECT
public:
    explicit CArrowSpin(QWidget* parent = nullptr);

    // The position is moved into the new range.
    void SetRange(int minimum, int maximum);
    // Moved into the range. Only the user's steps are signalled, so the owner can set a position from its own
    // state without hearing it back.
    void SetPosition(int position);
    // Moved into the range as if by the user's steps: signalled when the position changes. What assistive
    // technology does when it sets the value.
    void MoveTo(int position);

    [[nodiscard]] int Position() const { return m_position; }
    [[nodiscard]] int Minimum() const { return m_minimum; }
    [[nodiscard]] int Maximum() const { return m_maximum; }

    [[nodiscard]] QSize sizeHint() const override;

signals:
    // The user moved the position; a step against an end of the range moves nothing and is not signalled.
    void positionMoved(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    enum class Arrow { None, Left, Right };

    [[nodiscard]] QRect ArrowRect(Arrow arrow) const;
    [[nodiscard]] Arrow ArrowAt(QPoint point) const;
    void Step(Arrow arrow);
    void SetHeld(Arrow arrow);
    // Takes a new position, already within the range; false when it is the one held already.
    bool TakePosition(int position);

    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
    // The arrow that the left button went down on, and whether the pointer is still over it: the step
    // repeats only there, and the arrow is drawn pressed only there.
    Arrow m_held = Arrow::None;
    bool m_pointerOnHeld = false;
    // Runs only while an arrow is held.
    QBasicTimer m_repeat;
};

}  // namespace dialogs
