/*
 * Returns early with the argument check's status, before constructing the application, or runs it.
 */
#include "control/ui/meter_app.h"

int main(int argc, char** argv) {
    if (const std::optional<int> status = control::AnswerHelpOrVersion(argc, argv)) return *status;
    control::CMeterApp application(argc, argv);
    return application.Run();
}
