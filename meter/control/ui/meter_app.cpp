#include "control/ui/meter_app.h"

#include "common/ui/dialog_template.h"
#include "control/ui/meter_dlg.h"

namespace control {

CMeterApp::CMeterApp(int& argc, char** argv)
    : QApplication(argc, argv), m_settings(settings::SettingsLocationOfThisProgram()) {
    setFont(dialogs::DialogFont());
}

int CMeterApp::Run() {
    CMeterDlg dialog(m_settings);
    dialog.exec();
    return 0;
}

}  // namespace control
