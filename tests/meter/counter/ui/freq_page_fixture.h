#pragma once

// What the FREQ page's widget tests share: a settings file in a fresh folder, and counting paints.

// Project
#include "counter/ui/spoken_text.h"
#include "support/settings_file.h"
#include "support/ui/accessibility.h"
#include "support/ui/paint_counter.h"

// Qt
#include <QAccessible>

namespace freqtest {

using testsupport::SettingsFile;

using support::PaintCounter;

}  // namespace freqtest
