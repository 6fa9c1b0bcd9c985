// Every window of meter at the screen scale factor the test runs at (CTest runs it at 1, 1.25, 1.5 and 2):
// no visible control reaches out of its window, every text fits the control that shows it and keeps clear
// of the window's edge, and the pictures are the ones drawn for the screen's pixel ratio.

#include "common/ui/bitmap_button.h"
#include "control/ui/about_dlg.h"
#include "control/ui/meter_dlg.h"
#include "control/ui/progress_dlg.h"
#include "link/ui/select_port_dlg.h"
#include "support/chip_catalogue.h"
#include "support/temp_folder.h"
#include "support/working_folder.h"
#include "support/ui/layout_problems.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
using support::Describe;
using support::LayoutProblems;

// Pictures of static picture controls are drawn for the screen's device pixel ratio.
QStringList StretchedPictures(const QWidget* window) {
    QStringList stretched;
    const qreal ratio = qApp->devicePixelRatio();
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->pixmap().isNull() || !label->isVisibleTo(window)) continue;
        if (!qFuzzyCompare(label->pixmap().devicePixelRatio(), ratio))
            stretched << QString("%1 drawn for %2").arg(Describe(label)).arg(label->pixmap().devicePixelRatio());
    }
    return stretched;
}

class ScaleTest : public QObject {
    Q_OBJECT

    testsupport::TempFolder m_folder;

    settings::CProfile Profile() { return settings::CProfile(m_folder / "meter.ini"); }

    // Shows the window that `row` names and hands it to `check`.
    void WithWindow(const QString& row, const std::function<void(QWidget*)>& check) {
        if (row == "port") {
            const std::vector<commlink::SerialDevice> devices{
                {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                 "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0", ""},
                {"/dev/ttyACM0", "", "ttyACM0", "not in group dialout"},
            };
            commlink::CSelectPort dialog(nullptr, devices);
            dialog.show();
            check(&dialog);
            return;
        }
        if (row == "about") {
            control::CAboutDlg about;
            about.show();
            check(&about);
            return;
        }
        control::CMeterDlg dialog(Profile());
        dialog.show();
        if (row == "progress") {
            dialog.Progress().SetLimits(0, 1000);
            QVERIFY(dialog.Progress().Open(&dialog));
            dialog.Progress().SetLabel("UPGRADE TRANSMITED LINE 1234");
            dialog.Progress().SetPosition(1000);
            check(&dialog.Progress());
            dialog.Progress().Close();
            return;
        }
        if (row == "afm") dialog.SelectPage(control::PAGE_AFM);
        if (row == "freq") dialog.SelectPage(control::PAGE_FREQ);
        if (row == "prog") dialog.SelectPage(control::PAGE_PROG);
        QCoreApplication::processEvents();
        check(&dialog);
    }

private slots:
    void initTestCase() {
        QVERIFY(testsupport::WriteCatalogue(m_folder.Path(), {{"24C01", 128}, {"24C02", 256}, {"24C256", 32768}}));
        qInfo("device pixel ratio %g", qApp->devicePixelRatio());
    }

    void windowsKeepEveryControlAndTextInside_data() {
        QTest::addColumn<QString>("row");
        for (const char* row : {"main", "afm", "freq", "prog", "port", "progress", "about"}) QTest::newRow(row) << row;
    }
    void windowsKeepEveryControlAndTextInside() {
        QFETCH(QString, row);
        const testsupport::CWorkingFolder working(m_folder.Path());
        QStringList problems;
        WithWindow(row, [&](QWidget* window) { problems = LayoutProblems(window); });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void picturesAreDrawnForTheScreen_data() {
        QTest::addColumn<QString>("row");
        for (const char* row : {"main", "freq", "about"}) QTest::newRow(row) << row;
    }
    void picturesAreDrawnForTheScreen() {
        QFETCH(QString, row);
        QStringList stretched;
        WithWindow(row, [&](QWidget* window) { stretched = StretchedPictures(window); });
        QVERIFY2(stretched.isEmpty(), qPrintable(stretched.join('\n')));
        // The window icon has its drawings at twice and three times its size; Qt never enlarges an icon.
        const QIcon icon = control::CMeterDlg(Profile()).windowIcon();
        for (const int factor : {2, 3}) {
            QCOMPARE(icon.pixmap(QSize(32, 32), factor).size(), QSize(32, 32) * factor);
            QCOMPARE(icon.pixmap(QSize(16, 16), factor).size(), QSize(16, 16) * factor);
        }
    }
};

}  // namespace

QTEST_MAIN(ScaleTest)
#include "scale_test.moc"
