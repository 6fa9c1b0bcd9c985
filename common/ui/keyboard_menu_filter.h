#pragma once

// Shift+F10 opens the context menu of the control with the focus, as the Menu key does: many keyboards
// have no Menu key, and desktop users reach context menus with Shift+F10 in every other program.
// Installed once on the application object.

#include <QObject>

namespace dialogs {

class CKeyboardMenuFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace dialogs
