/*
 * Filters a list's events and, after it gains the focus, sends a second accessibility focus event
 * that names the current row. The filter is a child of the list, so it goes when the list goes.
 */
#include "korvel/ui/list_focus.h"

#include <QAccessible>
#include <QEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>

namespace korvel {

namespace {

class CCurrentEntryNamer : public QObject {
public:
    explicit CCurrentEntryNamer(QListWidget* list) : QObject(list), m_list(list) { list->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The list's own focus news goes out after its focus event; the entry's must come after that.
        if (watched == m_list && event->type() == QEvent::FocusIn)
            QMetaObject::invokeMethod(this, &CCurrentEntryNamer::NameCurrentEntry, Qt::QueuedConnection);
        // The event is only observed; returning true would keep the list from handling it.
        return false;
    }

private:
    void NameCurrentEntry() {
        // This runs from the event loop, when the focus may have moved on or the list may have no
        // current row (-1).
        if (!m_list || !m_list->hasFocus() || m_list->currentRow() < 0 || !QAccessible::isActive()) return;
        QAccessibleEvent focused(m_list, QAccessible::Focus);
        focused.setChild(m_list->currentRow());
        QAccessible::updateAccessibility(&focused);
    }

    QPointer<QListWidget> m_list;
};

}  // namespace

void NameCurrentEntryOnFocus(QListWidget* list) { new CCurrentEntryNamer(list); }

}  // namespace korvel
