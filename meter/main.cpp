#include "control/ui/meter_app.h"

int main(int argc, char** argv) {
    control::CMeterApp application(argc, argv);
    return application.Run();
}
