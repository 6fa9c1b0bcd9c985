// Renders the windows of meter into PNG files, for the README and for looking at layouts without a
// display:
//
//   meter-screenshots <output folder> [settings file]

#include "meter_app.h"
#include "meter_dlg.h"

#include <QDir>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    control::CMeterApp application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: meter-screenshots <output folder> [settings file]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const settings::CProfile profile(argc > 2 ? settings::CProfile(argv[2]) : application.Settings());

    control::CMeterDlg dialog(profile);
    dialog.show();
    application.processEvents();
    dialog.grab().save(folder + "/main-window.png");
    return 0;
}
