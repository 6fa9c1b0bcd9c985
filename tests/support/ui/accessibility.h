#pragma once

// A window as a screen reader sees it: the tree of accessible interfaces that Qt exports over AT-SPI.

// Project
#include "common/ui/announce.h"

// Qt
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// Standard
#include <functional>

namespace support {

// Every interface under `root` (itself included) that is on screen, depth first.
inline QList<QAccessibleInterface*> VisibleAccessibles(QAccessibleInterface* root) {
    QList<QAccessibleInterface*> found;
    if (!root || root->state().invisible) return found;
    found.append(root);
    for (int i = 0; i < root->childCount(); ++i) found.append(VisibleAccessibles(root->child(i)));
    return found;
}

inline QList<QAccessibleInterface*> VisibleAccessibles(QWidget* window) {
    return VisibleAccessibles(QAccessible::queryAccessibleInterface(window));
}

// What a screen reader would announce for one interface: its role and name, and its value or text where
// it has one ("Slider 'Gain' = 1.0").
inline QString Announced(QAccessibleInterface* item) {
    QString text = QString("%1 '%2'").arg(qAccessibleRoleString(item->role()), item->text(QAccessible::Name));
    if (const auto* value = item->valueInterface()) text += " = " + value->currentValue().toString();
    if (auto* shown = item->textInterface()) text += " = \"" + shown->text(0, shown->characterCount()) + '"';
    return text;
}

// The interfaces under `window` that a user sees or operates but a screen reader could not name: every
// visible interface without a name, except plain containers (a client area, pane or grouping that holds
// other controls, announced by what it holds) and a text label that shows nothing at the moment. A widget
// that paints its own content is a client area without children: it is counted. Each is described by its
// role and its widget's object name, so a failing test says which control is unnamed.
inline QStringList UnnamedControls(QWidget* window) {
    QStringList unnamed;
    for (QAccessibleInterface* item : VisibleAccessibles(window)) {
        const QAccessible::Role role = item->role();
        const bool container =
            role == QAccessible::Client || role == QAccessible::Pane || role == QAccessible::Grouping;
        if (container && item->childCount() > 0) continue;
        if (!item->text(QAccessible::Name).trimmed().isEmpty()) continue;
        if (role == QAccessible::StaticText) {
            const auto* label = qobject_cast<const QLabel*>(item->object());
            if (label && label->text().isEmpty() && label->pixmap().isNull()) continue;
        }
        const QObject* object = item->object();
        unnamed << QString("%1 %2 (%3)")
                       .arg(qAccessibleRoleString(role),
                            object ? object->objectName() : QString("<no object>"),
                            object ? object->metaObject()->className() : "");
    }
    return unnamed;
}

// The interface of the widget with object name `name` under `window`.
inline QAccessibleInterface* AccessibleOf(QWidget* window, const QString& name) {
    auto* widget = window->findChild<QWidget*>(name);
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// Records the accessibility events that the program announces while it lives, as a screen reader
// receives them. Qt hands events on only while a screen reader's bridge is active, which under the
// offscreen platform of the widget tests it never is; the program's own announcements (dialogs::Announce)
// then come to the spy directly. Events that Qt's own widgets send are heard only where a bridge is active.
class AccessibleEventSpy {
public:
    struct Event {
        QPointer<QObject> object;
        QAccessible::Event type;
    };

    AccessibleEventSpy() {
        Current() = this;
        m_previous = QAccessible::installUpdateHandler(&AccessibleEventSpy::Record);
        dialogs::SetAnnouncementHandler(&AccessibleEventSpy::Record);
    }
    ~AccessibleEventSpy() {
        QAccessible::installUpdateHandler(m_previous);
        dialogs::SetAnnouncementHandler(nullptr);
        Current() = nullptr;
    }
    AccessibleEventSpy(const AccessibleEventSpy&) = delete;
    AccessibleEventSpy& operator=(const AccessibleEventSpy&) = delete;

    // How many events of `type` were announced for `object` (or any object under it) since the last Clear.
    [[nodiscard]] int Count(const QObject* object, QAccessible::Event type) const {
        int count = 0;
        for (const Event& event : m_events) {
            if (event.type != type) continue;
            for (const QObject* o = event.object; o; o = o->parent()) {
                if (o == object) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }
    void Clear() {
        m_events.clear();
        m_spoken.clear();
    }
    // What a screen reader says of its own accord: the notifications shown, by their names, joined.
    [[nodiscard]] QString Spoken() const { return m_spoken.join(' '); }

private:
    static AccessibleEventSpy*& Current() {
        static AccessibleEventSpy* current = nullptr;
        return current;
    }
    static void Record(QAccessibleEvent* event) {
        AccessibleEventSpy* spy = Current();
        if (!spy) return;
        spy->m_events.append({event->object(), event->type()});
        QAccessibleInterface* shown = event->type() == QAccessible::ObjectShow ? event->accessibleInterface() : nullptr;
        if (shown && shown->role() == QAccessible::Notification) spy->m_spoken.append(shown->text(QAccessible::Name));
    }

    QAccessible::UpdateHandler m_previous = nullptr;
    QList<Event> m_events;
    QStringList m_spoken;
};

}  // namespace support
