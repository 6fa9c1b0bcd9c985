#pragma once

// Telling a screen reader what changed on a control that paints its own content or whose name carries its
// state (a reading, a readout, a lamp). Pages updated many times a second ask `Announcing` first and build
// no text while nobody listens.

// Qt
#include <QAccessible>
#include <QString>

// Standard
#include <functional>

class QObject;
class QWidget;

namespace dialogs {

// Qt passes accessibility events on only while a screen reader's bridge is active. A program without one
// (the widget tests, on the offscreen platform) can take the events with a handler of its own instead.
using AnnouncementHandler = void (*)(QAccessibleEvent* event);
void SetAnnouncementHandler(AnnouncementHandler handler);

// Whether anyone hears of changes.
[[nodiscard]] bool Announcing();
void Announce(QAccessibleEvent& event);

// Tells that `object`'s name is now `text()`, when anyone listens and the name is not `announced`, the one
// last told (which it then becomes).
void AnnounceNameChange(QObject* object, QString& announced, const std::function<QString()>& text);

// Gives `widget` the accessible name `name` where it has another, and tells so (Qt tells a listening
// screen reader itself).
void SetToldName(QWidget* widget, const QString& name);

}  // namespace dialogs
