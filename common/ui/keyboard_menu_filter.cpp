#include "common/ui/keyboard_menu_filter.h"

// Qt
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace dialogs {

namespace {

bool IsShiftF10(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
}

// Where a menu raised from the keyboard belongs in `widget`: at the text cursor of a control that has one,
// else in its middle.
QPoint MenuPlace(QWidget* widget) {
    if (widget->testAttribute(Qt::WA_InputMethodEnabled)) {
        const QRect cursor = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        if (cursor.isValid() && widget->rect().contains(cursor.center())) return cursor.center();
    }
    return widget->rect().center();
}

}  // namespace

bool CKeyboardMenuFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    if (!IsShiftF10(*static_cast<QKeyEvent*>(event))) return false;
    // An open menu takes its keys itself.
    if (QApplication::activePopupWidget()) return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    const QPoint place = MenuPlace(focus);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, place, focus->mapToGlobal(place));
    QApplication::sendEvent(focus, &menu);
    return true;
}

}  // namespace dialogs
