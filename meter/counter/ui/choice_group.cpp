/*
 * Makes pairs of labels act as radio buttons by filtering their events, without subclassing
 * QLabel. A left click, a key or an accessible press ends in Choose, which only calls the owner's
 * function. The lamps, the Tab stop and m_chosen change when the owner answers with ShowChosen, so
 * the owner can also set the choice without user input.
 */
#include "counter/ui/choice_group.h"

// Project
#include "counter/ui/spoken_text.h"

// Qt
#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

// Standard
#include <algorithm>

namespace counter {

CChoiceGroup::CChoiceGroup(std::vector<Choice> choices, QPixmap lampOn, QPixmap lampOff,
                           std::function<void(int)> choose, QObject* parent)
    : QObject(parent),
      m_choices(std::move(choices)),
      m_lampOn(std::move(lampOn)),
      m_lampOff(std::move(lampOff)),
      m_choose(std::move(choose)) {
    for (const Choice& choice : m_choices) {
        choice.lamp->installEventFilter(this);
        choice.caption->installEventFilter(this);
        // No caption is a Tab stop until the first ShowChosen names one.
        choice.caption->setFocusPolicy(Qt::ClickFocus);
    }
}

void CChoiceGroup::ShowChosen(int index) {
    // The initial -2 differs from -1 too, so a first call with -1 still puts the lamps out and
    // makes the first caption the Tab stop.
    if (index == m_chosen) return;
    const int previous = m_chosen;
    m_chosen = index;
    const bool inGroup = index >= 0 && index < Count();
    for (int i = 0; i < Count(); ++i) {
        const Choice& choice = m_choices[static_cast<std::size_t>(i)];
        choice.lamp->setPixmap(i == index ? m_lampOn : m_lampOff);
        // Tab stops at the chosen caption only (at the first while none is chosen); the arrows reach the
        // others.
        const bool tabStop = inGroup ? i == index : i == 0;
        choice.caption->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // Sent after m_chosen is updated, because a screen reader that asks back gets its checked
    // state from Chosen(). The state in the event marks which flag changed, not its new value, so
    // the choice that went out and the one that was lit send the same event.
    for (const int changed : {previous, index}) {
        if (changed < 0 || changed >= Count()) continue;
        QAccessible::State state;
        state.checked = true;
        QAccessibleStateChangeEvent event(Caption(changed), state);
        dialogs::Announce(event);
    }
}

int CChoiceGroup::IndexOf(const QObject* object) const {
    for (int i = 0; i < Count(); ++i) {
        const Choice& choice = m_choices[static_cast<std::size_t>(i)];
        if (choice.lamp == object || choice.caption == object) return i;
    }
    return -1;
}

int CChoiceGroup::IndexOfCaption(const QObject* object) const {
    const int index = IndexOf(object);
    // A lamp gives -1 here although IndexOf finds it, so only the caption becomes the accessible
    // radio button.
    return index >= 0 && Caption(index) == object ? index : -1;
}

QRect CChoiceGroup::ChoiceRect(int index) const {
    const Choice& choice = m_choices[static_cast<std::size_t>(index)];
    // The union holds only while lamp and caption share one parent, since each geometry is in its
    // parent's coordinates.
    return choice.lamp->geometry().united(choice.caption->geometry());
}

bool CChoiceGroup::eventFilter(QObject* watched, QEvent* event) {
    const int index = IndexOf(watched);
    if (index < 0) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        Choose(index);
        return true;
    case QEvent::KeyPress:
        return watched == Caption(index) && OnKey(index, *static_cast<QKeyEvent*>(event));
    case QEvent::Paint:
        // Calling event() directly does not pass through the event filters, so this does not
        // recurse. The call goes through QObject because event() is public there. Returning true
        // keeps the caption from painting again over the mark.
        if (watched != Caption(index) || !Caption(index)->hasFocus()) return false;
        // The caption paints itself first; the focus mark goes over it.
        static_cast<QObject*>(Caption(index))->event(event);
        PaintFocus(Caption(index));
        return true;
    default:
        return false;
    }
}

bool CChoiceGroup::OnKey(int index, const QKeyEvent& key) {
    // Arrows on the numeric keypad carry KeypadModifier, so it is let through; keys with Shift,
    // Ctrl or Alt are left to others.
    if ((key.modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) != Qt::NoModifier) return false;
    int next = index;
    switch (key.key()) {
    case Qt::Key_Space:
        Choose(index);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Adding Count() - 1 steps back without a negative remainder: of four choices, 0 goes to
        // (0 + 3) % 4 = 3.
        next = (index + Count() - 1) % Count();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        next = (index + 1) % Count();
        break;
    default:
        return false;
    }
    // As with radio buttons, moving is choosing.
    Caption(next)->setFocus(Qt::TabFocusReason);
    Choose(next);
    return true;
}

void CChoiceGroup::PaintFocus(QLabel* caption) const {
    QPainter painter(caption);
    QStyleOptionFocusRect option;
    option.initFrom(caption);
    // Around the words, not the whole width the caption may take.
    option.rect = caption->rect();
    option.rect.setWidth(std::min(option.rect.width(), caption->fontMetrics().horizontalAdvance(caption->text()) + 2));
    option.backgroundColor = caption->palette().color(caption->backgroundRole());
    caption->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, caption);
}

}  // namespace counter
