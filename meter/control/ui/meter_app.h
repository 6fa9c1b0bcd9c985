#pragma once

// The application object: it fixes the settings file (beside the executable, named after it, or in the
// user's configuration folder for an installed program) and runs
// the main window; when that window closes, the program ends.

#include "settings/profile.h"

#include <QApplication>

namespace control {

class CMeterApp : public QApplication {
    Q_OBJECT
public:
    CMeterApp(int& argc, char** argv);

    int Run();

    [[nodiscard]] const settings::CProfile& Settings() const { return m_settings; }

private:
    settings::CProfile m_settings;
};

}  // namespace control
