#pragma once

// The application object: it fixes the settings file (beside the executable, named after it, or in the
// user's configuration folder for an installed program) and runs the main window; when that window closes,
// the program ends.

#include "settings/profile.h"

#include <QApplication>

#include <optional>
#include <string>
#include <vector>

namespace control {

class CMeterApp : public QApplication {
    Q_OBJECT
public:
    CMeterApp(int& argc, char** argv);

    // Runs the main window with the options of the command line; a mistake in them is reported and ends the
    // program with the status of a usage error before any window opens.
    int Run();

    [[nodiscard]] const settings::CProfile& Settings() const { return m_settings; }

private:
    settings::CProfile m_settings;
    // The command line without the options that Qt took for itself.
    std::vector<std::string> m_arguments;
};

// Answers --help and --version before the window system starts, so that they work without a display;
// nullopt when the command line asks for neither.
[[nodiscard]] std::optional<int> AnswerHelpOrVersion(int argc, char** argv);

}  // namespace control
