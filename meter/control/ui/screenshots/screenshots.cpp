// Renders the main window of meter into PNG files, for the README and for looking at layouts without a
// display. With --connect it presses Connect and waits for the instrument's identification first; with
// --page it shows a page (afm, freq or prog) and, when connected, waits for its first readings. With
// --then-page it shows a page after Connect instead, as a user who picks it once the link is idle.
//
// With --progress it saves the progress window of a transfer at 37 % instead. With --read-chip on the prog
// page it reads the chip once connected and selects a few rows of the image, with the focus in the view.
// With --checksums as well it saves the checksum window of that selection instead; with --differences it
// changes four bytes of the image, compares it with the chip and steps to the second difference.
// With --port-dialog it saves the port selection instead, listing the serial devices of the /dev tree
// under ROOT (a folder that stands for "/") with the first that the user may open chosen. With --scale the
// windows are drawn as on a screen of that scale factor (1.5, 2), at its resolution.
//
//   meter-screenshots [--connect] [--page NAME] [--then-page NAME] [--settings FILE] [--wait SECONDS] [--progress] [--read-chip]
//                     [--checksums | --differences]
//                     [--port-dialog ROOT] [--scale FACTOR] <output PNG>

#include "afm/ui/afm_dlg.h"
#include "afm/ui/analysis_dlg.h"
#include "control/ui/meter_app.h"
#include "control/ui/meter_dlg.h"
#include "hexedit/ui/hex_edit_widget.h"
#include "link/port_settings.h"
#include "link/serial_devices.h"
#include "link/ui/select_port_dlg.h"
#include "programmer/ui/checksum_dlg.h"
#include "programmer/ui/programmer_dlg.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

void Usage() {
    std::fprintf(stderr, "usage: meter-screenshots [--connect] [--page afm|freq|prog] [--then-page afm|freq|prog] "
                         "[--settings FILE] "
                         "[--wait SECONDS] [--progress] [--read-chip [--checksums | --differences]] [--port-dialog ROOT [--find]] "
                         "[--scale FACTOR] "
                         "[--analysis [--reference CSV]] <output PNG>\n");
}

// Lets the window and the link run for `milliseconds`.
void RunFor(QApplication& application, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        application.processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The scale factor takes effect only when set before the application starts.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0) qputenv("QT_SCALE_FACTOR", argv[i + 1]);
    }
    control::CMeterApp application(argc, argv);

    bool connect = false;
    bool progress = false;
    bool readChip = false;
    bool checksums = false;
    bool differences = false;
    bool analysis = false;
    std::string reference;
    std::string page;
    std::string pageAfterConnect;
    std::string settingsFile;
    std::string deviceRoot;
    bool find = false;
    double waitSeconds = 3;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--connect") {
            connect = true;
        } else if (argument == "--find") {
            find = true;
        } else if (argument == "--progress") {
            progress = true;
        } else if (argument == "--read-chip") {
            readChip = true;
        } else if (argument == "--checksums") {
            checksums = true;
        } else if (argument == "--differences") {
            differences = true;
        } else if (argument == "--analysis") {
            analysis = true;
        } else if (argument == "--reference" && i + 1 < argc) {
            reference = argv[++i];
        } else if (argument == "--page" && i + 1 < argc) {
            page = argv[++i];
        } else if (argument == "--then-page" && i + 1 < argc) {
            pageAfterConnect = argv[++i];
        } else if (argument == "--port-dialog" && i + 1 < argc) {
            deviceRoot = argv[++i];
        } else if (argument == "--settings" && i + 1 < argc) {
            settingsFile = argv[++i];
        } else if (argument == "--scale" && i + 1 < argc) {
            ++i;  // applied before the application started
        } else if (argument == "--wait" && i + 1 < argc) {
            waitSeconds = std::atof(argv[++i]);
        } else if (output.empty() && argument.rfind("--", 0) != 0) {
            output = argument;
        } else {
            Usage();
            return 2;
        }
    }
    if (output.empty()) {
        Usage();
        return 2;
    }

    const settings::CProfile profile = settingsFile.empty() ? application.Settings() : settings::CProfile(settingsFile);
    control::CMeterDlg dialog(profile);
    dialog.show();
    const auto select = [&dialog](const std::string& name) {
        if (name == "afm") dialog.SelectPage(control::PAGE_AFM);
        if (name == "freq") dialog.SelectPage(control::PAGE_FREQ);
        if (name == "prog") dialog.SelectPage(control::PAGE_PROG);
    };
    select(page);
    RunFor(application, 200);
    if (connect) {
        dialog.OnConnect();
        RunFor(application, static_cast<int>(waitSeconds * 1000));
    }
    if (!pageAfterConnect.empty()) {
        select(pageAfterConnect);
        RunFor(application, 500);
    }
    QWidget* shown = &dialog;
    auto* prog = qobject_cast<programmer::CProgrammerDlg*>(dialog.PageWidget());
    if (readChip && prog) {
        // Nobody is there to answer "Read chip OK".
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        answer.start(50);
        prog->OnRead();
        RunFor(application, 1500);
        // The selection in the colours it has while the user works in the view.
        dialog.activateWindow();
        QApplication::setActiveWindow(&dialog);
        prog->HexView().setFocus();
        prog->HexView().SetSelection(0x24, 0x5B, false, true);
        RunFor(application, 200);
        if (checksums) {
            prog->OnChecksums();
            RunFor(application, 300);
            shown = prog->ChecksumWindow();
        }
        if (differences) {
            // As if the user had typed a new serial number and calibration date over what was read.
            std::vector<std::uint8_t> edited(prog->HexView().Data().begin(), prog->HexView().Data().end());
            for (const auto& [address, byte] : {std::pair{0x18, '8'}, {0x22, '7'}, {0x24, '0'}, {0x25, '1'}})
                if (static_cast<std::size_t>(address) < edited.size()) edited[address] = static_cast<std::uint8_t>(byte);
            prog->HexView().SetData(edited.data(), static_cast<std::uint32_t>(edited.size()), true);
            prog->OnCompare();
            RunFor(application, 1500);
            prog->HexView().setFocus();
            prog->OnNextDifference();
            prog->OnNextDifference();
            RunFor(application, 200);
        }
    }
    auto* afmPage = qobject_cast<afm::CAfmDlg*>(dialog.PageWidget());
    if (analysis && afmPage) {
        afmPage->OnAnalysis();
        afm::CAnalysisDlg* window = afmPage->AnalysisWindow();
        if (!reference.empty()) {
            window->SetFileChooser(
                [&reference](const QString&, const QString&, bool) { return QString::fromLocal8Bit(reference.c_str()); });
            window->findChild<QAbstractButton*>(QStringLiteral("loadReference"))->click();
        }
        RunFor(application, 1000);
        shown = window;
    }
    if (progress) {
        dialog.Progress().SetLimits(0, 1000);
        (void)dialog.Progress().Open(&dialog);
        dialog.Progress().SetLabel("WRITE TO CHIP");
        dialog.Progress().SetPosition(370);
        RunFor(application, 200);
        shown = &dialog.Progress();
    }
    QPixmap picture;
    if (!deviceRoot.empty()) {
        std::vector<commlink::SerialDevice> devices = commlink::FindSerialDevices(deviceRoot);
        // Find instrument opens the devices, so their paths are taken inside the tree.
        if (find) {
            for (commlink::SerialDevice& device : devices)
                device.path = (std::filesystem::path(deviceRoot) / std::filesystem::path(device.path).relative_path()).string();
        }
        commlink::CSelectPort select(&dialog, devices);
        select.m_LineSettings = commlink::CPortSettings::Read(profile);
        for (auto device = devices.rbegin(); device != devices.rend(); ++device) {
            if (device->problem.empty()) select.m_strDevice = device->path;
        }
        QTimer searched;
        if (find) {
            auto* button = select.findChild<QPushButton*>("1026");
            QTimer::singleShot(300, button, &QPushButton::click);
            QObject::connect(&searched, &QTimer::timeout, &select, [&, button] {
                if (!button->isEnabled() || select.findChild<QLabel*>("1027")->text().isEmpty()) return;
                searched.stop();
                picture = select.grab();
                select.reject();
            });
            searched.start(100);
        } else {
            QTimer::singleShot(300, &select, [&] {
                picture = select.grab();
                select.reject();
            });
        }
        select.exec();
    } else {
        picture = shown->grab();
    }
    if (!picture.save(QString::fromLocal8Bit(output.c_str()))) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s\n", output.c_str());
    return 0;
}
