/*
 * Turns clicks, holds, keys and screen reader requests into changes of one position kept within a
 * range. The user's ways in all go through MoveTo, which signals a change, while SetRange and
 * SetPosition stay silent; both ways meet in TakePosition, which stores the value and tells a
 * listening screen reader. A press steps once and starts a timer, whose ticks step again while the
 * pointer is on the held arrow, until release or hiding stops it.
 */
#include "common/ui/arrow_spin.h"

// Project
#include "common/ui/accessible_factory.h"
#include "common/ui/announce.h"

// Qt
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimerEvent>

// Standard
#include <algorithm>

namespace dialogs {

namespace {

// The pause before a held arrow starts repeating, and the pace of the repeats: those of Qt's own buttons,
// so that every held button of the desktop feels the same.
constexpr int REPEAT_DELAY_MS = 300;
constexpr int REPEAT_INTERVAL_MS = 100;
// Room between an arrow and the edges of its half.
constexpr int ARROW_MARGIN = 3;

// A spin box to a screen reader: its value is the position, set and stepped as the user's arrows do.
class CArrowSpinAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit CArrowSpinAccessible(CArrowSpin* spin) : QAccessibleWidget(spin, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Qt reads the returned void* as a QAccessibleValueInterface*, the second base, so the
        // cast must adjust the pointer; a plain `this` would point at the wrong base.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return QString::number(Spin()->Position());
        return QAccessibleWidget::text(kind);
    }

    [[nodiscard]] QVariant currentValue() const override { return Spin()->Position(); }
    // A value that does not convert to a number reads as 0, which MoveTo then brings into the
    // range.
    void setCurrentValue(const QVariant& value) override { Spin()->MoveTo(value.toInt()); }
    [[nodiscard]] QVariant maximumValue() const override { return Spin()->Maximum(); }
    [[nodiscard]] QVariant minimumValue() const override { return Spin()->Minimum(); }
    [[nodiscard]] QVariant minimumStepSize() const override { return 1; }

    [[nodiscard]] QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    void doAction(const QString& name) override {
        if (name == increaseAction())
            Spin()->MoveTo(Spin()->Position() + 1);
        else if (name == decreaseAction())
            Spin()->MoveTo(Spin()->Position() - 1);
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The cast holds because the constructor accepts nothing but a CArrowSpin.
    [[nodiscard]] CArrowSpin* Spin() const { return static_cast<CArrowSpin*>(widget()); }
};

}  // namespace

CArrowSpin::CArrowSpin(QWidget* parent) : QWidget(parent) {
    InstallAccessible<CArrowSpin, CArrowSpinAccessible>();
    setFocusPolicy(Qt::StrongFocus);
}

void CArrowSpin::SetRange(int minimum, int maximum) {
    m_minimum = minimum;
    // std::clamp needs its bounds in order, so a maximum below the minimum is raised to it:
    // SetRange(5, 2) leaves the range 5 to 5 and the position 5.
    m_maximum = std::max(minimum, maximum);
    TakePosition(std::clamp(m_position, m_minimum, m_maximum));
}

void CArrowSpin::SetPosition(int position) { TakePosition(std::clamp(position, m_minimum, m_maximum)); }

void CArrowSpin::MoveTo(int position) {
    if (TakePosition(std::clamp(position, m_minimum, m_maximum))) emit positionMoved(m_position);
}

bool CArrowSpin::TakePosition(int position) {
    if (position == m_position) return false;
    // Stored before the event goes out, so a listener that asks for the value in answer gets the
    // new one.
    m_position = position;
    // Only a screen reader that is listening pays for the news.
    if (dialogs::Announcing()) {
        QAccessibleValueChangeEvent event(this, m_position);
        dialogs::Announce(event);
    }
    return true;
}

QSize CArrowSpin::sizeHint() const {
    // Each half is a square: with a 16 pixel icon size a side is 16 + 2 * 3 = 22, and the hint 44
    // by 22.
    const int side = style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, this) + 2 * ARROW_MARGIN;
    return {2 * side, side};
}

QRect CArrowSpin::ArrowRect(Arrow arrow) const {
    const int half = width() / 2;
    // The right half takes the odd pixel, so no column is left dead: a width of 45 splits into 22
    // and 23.
    return arrow == Arrow::Left ? QRect(0, 0, half, height()) : QRect(half, 0, width() - half, height());
}

CArrowSpin::Arrow CArrowSpin::ArrowAt(QPoint point) const {
    if (ArrowRect(Arrow::Left).contains(point)) return Arrow::Left;
    if (ArrowRect(Arrow::Right).contains(point)) return Arrow::Right;
    return Arrow::None;
}

// At a maximum of 100 this asks for 101, which MoveTo clamps back to 100, so nothing changes or is
// signalled.
void CArrowSpin::Step(Arrow arrow) { MoveTo(m_position + (arrow == Arrow::Right ? 1 : -1)); }

void CArrowSpin::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_repeat.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // Replaces the longer first delay with the repeat pace. It is restarted before the step
    // because a slot on the signal may hide the spin, and hiding must have the last word on the
    // timer.
    m_repeat.start(REPEAT_INTERVAL_MS, this);
    if (m_pointerOnHeld) Step(m_held);
}

void CArrowSpin::SetHeld(Arrow arrow) {
    const bool onHeld = arrow != Arrow::None;
    if (arrow == m_held && onHeld == m_pointerOnHeld) return;
    m_held = arrow;
    m_pointerOnHeld = onHeld;
    update();
}

void CArrowSpin::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (const Arrow arrow : {Arrow::Left, Arrow::Right}) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = ArrowRect(arrow);
        const bool pressed = arrow == m_held && m_pointerOnHeld;
        button.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        // The halves show no focus of their own; one frame around both is drawn at the end.
        button.state &= ~QStyle::State_HasFocus;
        style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, this);

        // Copies only the QStyleOption part, so the arrow shares the bevel's state and palette,
        // pressed or disabled alike.
        QStyleOption indicator = button;
        indicator.rect = button.rect.adjusted(ARROW_MARGIN, ARROW_MARGIN, -ARROW_MARGIN, -ARROW_MARGIN);
        if (pressed) {
            indicator.rect.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &button, this),
                                     style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &button, this));
        }
        style()->drawPrimitive(arrow == Arrow::Left ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight,
                               &indicator, &painter, this);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // With a margin of 3 the frame lies 2 pixels in from the edge, just outside the room the
        // arrows are drawn in.
        focus.rect = rect().adjusted(ARROW_MARGIN - 1, ARROW_MARGIN - 1, 1 - ARROW_MARGIN, 1 - ARROW_MARGIN);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void CArrowSpin::mousePressEvent(QMouseEvent* event) {
    const Arrow arrow = ArrowAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || arrow == Arrow::None) {
        QWidget::mousePressEvent(event);
        return;
    }
    SetHeld(arrow);
    Step(arrow);
    // A click released within this delay stops the timer before its first tick, and so steps just
    // once.
    m_repeat.start(REPEAT_DELAY_MS, this);
}

void CArrowSpin::mouseMoveEvent(QMouseEvent* event) {
    if (m_held == Arrow::None) return;
    // Sliding onto the other arrow counts as leaving the held one; it does not start stepping the
    // other way.
    const bool onHeld = ArrowAt(event->position().toPoint()) == m_held;
    if (onHeld == m_pointerOnHeld) return;
    // The timer runs on and its ticks do nothing meanwhile, so coming back to the arrow resumes
    // the repeat without a new press.
    m_pointerOnHeld = onHeld;
    update();
}

void CArrowSpin::mouseReleaseEvent(QMouseEvent* event) {
    // Another button coming up during a hold does not end it.
    if (event->button() != Qt::LeftButton || m_held == Arrow::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_repeat.stop();
    SetHeld(Arrow::None);
}

void CArrowSpin::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: Step(Arrow::Left); break;
    case Qt::Key_Right:
    case Qt::Key_Up: Step(Arrow::Right); break;
    // Other keys go to the base class, which ignores them, so the parent dialog still gets Escape
    // or Enter.
    default: QWidget::keyPressEvent(event); break;
    }
}

// A spin hidden while an arrow is held never sees the button come up; it must not go on stepping unseen.
void CArrowSpin::hideEvent(QHideEvent* event) {
    m_repeat.stop();
    SetHeld(Arrow::None);
    QWidget::hideEvent(event);
}

}  // namespace dialogs
