#pragma once

// A widget that paints its own content tells a screen reader what it shows through an accessible interface
// of its own; Qt finds it by the widget's class name among the factories installed.

// Qt
#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QString>

namespace dialogs {

// Every widget of class `Widget` gets the interface `Accessible`, made from a `Widget*`. Installed once
// however often it is called: call it from the widget's constructor.
template <typename Widget, typename Accessible>
void InstallAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (!object || className != QLatin1String(Widget::staticMetaObject.className())) return nullptr;
            return new Accessible(static_cast<Widget*>(object));
        });
        return true;
    }();
    (void)installed;
}

}  // namespace dialogs
