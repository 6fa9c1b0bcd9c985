#pragma once

// The application object: it fixes the settings file (beside the executable, named after it, or in the
// user's configuration folder for an installed program) and runs the main window; when that window closes,
// the program ends.

#include "control/meter_options.h"
#include "settings/profile.h"

#include <QApplication>

#include <filesystem>
#include <optional>

namespace control {

class CMeterApp : public QApplication {
    Q_OBJECT
public:
    // `settingsFile` is the file --settings names, or empty for the one the program finds by itself.
    CMeterApp(int& argc, char** argv, const std::filesystem::path& settingsFile = {});

    // Runs the main window with the options of the command line.
    int Run(const MeterOptions& options);

    [[nodiscard]] const settings::CProfile& Settings() const { return m_settings; }

private:
    settings::CProfile m_settings;
};

// The options of the command line, read before the window system starts (its own options left out).
[[nodiscard]] MeterOptions ReadProgramOptions(int argc, char** argv);

// Answers --help and --version, and ends the program on a mistake with the status of a usage error, before
// the window system starts, so that this works without a display; nullopt when the program is to run.
[[nodiscard]] std::optional<int> AnswerBeforeWindows(const MeterOptions& options);

}  // namespace control
