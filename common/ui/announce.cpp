/*
 * Passes accessibility events to Qt while a screen reader is active and otherwise to the one
 * handler installed, kept in a pointer that is null until set.
 */
#include "common/ui/announce.h"

// Qt
#include <QWidget>

namespace dialogs {

namespace {

AnnouncementHandler announcementHandler = nullptr;

}  // namespace

void SetAnnouncementHandler(AnnouncementHandler handler) { announcementHandler = handler; }

bool Announcing() { return QAccessible::isActive() || announcementHandler; }

void Announce(QAccessibleEvent& event) {
    if (QAccessible::isActive())
        QAccessible::updateAccessibility(&event);
    else if (announcementHandler)
        announcementHandler(&event);
}

void AnnounceNameChange(QObject* object, QString& announced, const std::function<QString()>& text) {
    if (!Announcing()) return;
    QString now = text();
    if (now == announced) return;
    // Stored only when the news goes out: a change that nobody heard leaves `announced` old, so
    // the next call with a listener still tells it.
    announced = std::move(now);
    QAccessibleEvent event(object, QAccessible::NameChanged);
    Announce(event);
}

void SetToldName(QWidget* widget, const QString& name) {
    if (widget->accessibleName() == name) return;
    widget->setAccessibleName(name);
    if (!QAccessible::isActive() && announcementHandler) {
        QAccessibleEvent event(widget, QAccessible::NameChanged);
        announcementHandler(&event);
    }
}

}  // namespace dialogs
