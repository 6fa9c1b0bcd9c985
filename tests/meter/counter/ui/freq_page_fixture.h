#pragma once

// What the FREQ page's widget tests share: a settings file in a fresh folder, and counting paints.

// Project
#include "counter/ui/spoken_text.h"
#include "support/settings_file.h"
#include "support/ui/accessibility.h"

// Qt
#include <QAccessible>
#include <QEvent>
#include <QObject>

namespace freqtest {

using testsupport::SettingsFile;

// Counts the paints of the objects it is installed on.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace freqtest
