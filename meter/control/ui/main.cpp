/*
 * Reads the options once, returns early with a status if that answers them, and otherwise runs the
 * window.
 */
#include "control/ui/meter_app.h"

int main(int argc, char** argv) {
    const control::MeterOptions options = control::ReadProgramOptions(argc, argv);
    if (const std::optional<int> status = control::AnswerBeforeWindows(options)) return *status;
    control::CMeterApp application(argc, argv, options.settingsFile);
    return application.Run(options);
}
