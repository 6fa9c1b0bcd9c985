#pragma once

// A command that a page offers in the main window's context menu, found by its text.

// Qt
#include <QAction>
#include <QString>
#include <QWidget>

namespace support {

inline QAction* PageAction(const QWidget& page, const QString& text) {
    for (QAction* action : page.actions())
        if (action->text() == text) return action;
    return nullptr;
}

}  // namespace support
