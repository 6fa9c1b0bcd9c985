#include "common/dialog_units.h"
#include "common/ui/dialog_template.h"
#include "common/ui/frame_pacer.h"
#include "common/ui/keyboard_menu_filter.h"
#include "control/ui/about_dlg.h"
#include "control/ui/meter_dlg.h"
#include "control/ui/progress_dlg.h"
#include "counter/ui/freq_dlg.h"
#include "link/ui/select_port_dlg.h"
#include "hexedit/ui/hex_edit_widget.h"
#include "programmer/ui/programmer_dlg.h"
#include "support/chip_catalogue.h"
#include "support/pseudo_terminal.h"
#include "support/temp_folder.h"
#include "support/ui/accessibility.h"
#include "support/ui/modal_driver.h"
#include "support/ui/page_action.h"
#include "support/ui/paint_counter.h"
#include "support/working_folder.h"

#include "common/atomic_file.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using dialogs::DluToPixelsX;
using dialogs::DluToPixelsY;

// A window's control by its number, as the window itself finds it (a group box may hold it).
QWidget* Find(const QWidget* parent, int id) { return dialogs::Control(parent, id); }

// Runs `action` on the next modal window that opens (a message box, a dialog).
void OnNextModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

class MeterDlgTest : public QObject {
    Q_OBJECT

    testsupport::TempFolder m_folder;
    settings::CProfile Profile(const std::string& text = "") {
        const auto file = m_folder / "meter.ini";
        if (!text.empty()) (void)fileio::WriteFileAtomically(file, text);
        else std::filesystem::remove(file);
        return settings::CProfile(file);
    }

private slots:
    void windowAndControlsStandWhereTheLayoutPutsThem() {
        control::CMeterDlg dialog(Profile());
        QCOMPARE(dialog.windowTitle(), QString("Meter"));
        QCOMPARE(dialog.size(), QSize(DluToPixelsX(566), DluToPixelsY(367)));
        struct Place {
            int id, x, y, width, height;  // position in dialog units, size in pixels
        } places[] = {
            {1003, 523, 7, 48, 21},  {1004, 523, 23, 48, 21},  {1005, 523, 39, 48, 21}, {1014, 523, 57, 8, 15},
            {1017, 523, 74, 8, 15},  {1016, 523, 91, 8, 15},   {1015, 523, 108, 8, 15}, {1013, 523, 122, 48, 21},
            {1009, 523, 139, 48, 21},
        };
        for (const Place& place : places) {
            QWidget* control = Find(&dialog, place.id);
            QVERIFY2(control, qPrintable(QString::number(place.id)));
            QCOMPARE(control->geometry(),
                     QRect(DluToPixelsX(place.x), DluToPixelsY(place.y), place.width, place.height));
        }
        QCOMPARE(Find(&dialog, 1022)->geometry(),
                 QRect(DluToPixelsX(523), DluToPixelsY(157), DluToPixelsX(35), DluToPixelsY(172)));
        QVERIFY(Find(&dialog, 1009)->isEnabled());
    }

    void pageButtonsShowOnePageAtATime() {
        control::CMeterDlg dialog(Profile());
        dialog.show();
        QVERIFY(!dialog.PageWidget());
        qobject_cast<QAbstractButton*>(Find(&dialog, 1004))->click();
        QCOMPARE(dialog.PageWidget()->objectName(), QString("137"));
        QCOMPARE(dialog.PageWidget()->size(), QSize(DluToPixelsX(526), DluToPixelsY(366)));
        qobject_cast<QAbstractButton*>(Find(&dialog, 1003))->click();
        QCOMPARE(dialog.PageWidget()->objectName(), QString("136"));
        QCOMPARE(dialog.findChildren<QWidget*>("137").size(), 0);
        QCOMPARE(dialog.Engine().GetPage(), control::PAGE_AFM);
    }

    // A page's settings reach the settings file when another page replaces it and when the window closes with
    // the page shown, not before: the counter page's gate choice, and a byte that the AFM page's spin moved.
    void pageSettingsAreSavedWhenThePageGoes() {
        const struct PageSetting {
            const char* settings;
            int pageButton;
            int otherPageButton;
            int control;
            bool onRightEnd;  // clicked near its right end (a spin's right arrow), else in the middle
            const char* section;
            const char* key;
            int before;
            int after;
        } pages[] = {
            {"[Counter]\nDevider=0\n", 1004, 1003, 1030, false, "Counter", "Devider", 0, 2},
            {"[Afm]\nAfmFreq4=7\n", 1003, 1004, 1020, true, "Afm", "AfmFreq4", 7, 8},
        };
        for (const PageSetting& page : pages) {
            for (const bool byClosing : {false, true}) {
                const settings::CProfile profile = Profile(page.settings);
                control::CMeterDlg dialog(profile);
                dialog.show();
                qobject_cast<QAbstractButton*>(Find(&dialog, page.pageButton))->click();
                QWidget* control = dialog.PageWidget()->findChild<QWidget*>(QString::number(page.control));
                const QPoint where = page.onRightEnd ? QPoint(control->width() - 3, control->height() / 2) : QPoint();
                QTest::mouseClick(control, Qt::LeftButton, {}, where);
                QCOMPARE(profile.GetInt(page.section, page.key, -1), page.before);
                if (byClosing) {
                    dialog.close();
                    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 2000);
                } else {
                    qobject_cast<QAbstractButton*>(Find(&dialog, page.otherPageButton))->click();
                }
                QCOMPARE(profile.GetInt(page.section, page.key, -1), page.after);
            }
        }
    }

    void missingPortShowsTheSystemTextAndChangesNothing() {
        control::CMeterDlg dialog(Profile("[COM Setting]\nPort=" + (m_folder / "no-such-port").string() + "\n"));
        QString shown;
        OnNextModal([&](QWidget* box) {
            shown = qobject_cast<QMessageBox*>(box)->text();
            box->close();
        });
        dialog.OnConnect();
        QVERIFY2(shown.startsWith("No such file or directory: there is no serial port " +
                                  QString::fromStdString((m_folder / "no-such-port").string())),
                 qPrintable(shown));
        QVERIFY2(shown.contains("Config"), qPrintable(shown));
        QCOMPARE(dialog.Engine().GetState(), control::State::Idle);
        QVERIFY(Find(&dialog, 1009)->isEnabled());
    }

    // A settings file beyond the size limit is told of once, as the window opens, and survives the window's
    // saves untouched.
    void oversizedSettingsFileIsReportedOnceAndLeftAlone() {
        std::string content = "[COM Setting]\nPort=COM2\n";
        content.resize(settings::kMaxSettingsFileBytes + 1, ';');
        const settings::CProfile profile = Profile(content);
        QString shown;
        {
            OnNextModal([&](QWidget* box) {
                shown = qobject_cast<QMessageBox*>(box)->text();
                box->close();
            });
            control::CMeterDlg dialog(profile);
            QTRY_VERIFY(!shown.isEmpty());
            QVERIFY2(shown.contains("larger than 1 MiB"), qPrintable(shown));
            QVERIFY2(shown.contains(QString::fromStdString(profile.File().string())), qPrintable(shown));
            dialog.SelectPage(control::PAGE_FREQ);
            dialog.SelectPage(control::PAGE_AFM);  // leaving a page saves it: refused, and not told again
        }
        QCOMPARE(fileio::ReadWholeFile(profile.File()), std::optional<std::string>(content));
    }

    // A settings file that may not be written was told of as the window opened, and again, modally, by the
    // pages' saves and at the close. Once is enough.
    void unwritableSettingsFileIsReportedOnceAtTheStart() {
        const settings::CProfile profile(m_folder / "no such folder" / "meter.ini");
        support::ModalDriver driver;
        {
            control::CMeterDlg dialog(profile);
            dialog.show();
            QTRY_COMPARE(driver.boxes.size(), 1);
            QVERIFY2(driver.boxes.front().text.startsWith("Cannot write settings file " +
                                                          QString::fromStdString(profile.File().string())),
                     qPrintable(driver.boxes.front().text));
            dialog.SelectPage(control::PAGE_FREQ);
            dialog.SelectPage(control::PAGE_AFM);
            dialog.close();
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 2000);
            QTest::qWait(50);  // a box queued by the close would open now
        }
        QCOMPARE(driver.Texts().size(), 1);
    }

    void portSelectionPreselectsAndWritesOnOkOnly() {
        const settings::CProfile profile = Profile("[COM Setting]\nPort=COM2\n");
        control::CMeterDlg dialog(profile);
        bool preselected = false;
        OnNextModal([&](QWidget* box) {
            preselected = qobject_cast<QRadioButton*>(Find(box, 1019))->isChecked();
            qobject_cast<QRadioButton*>(Find(box, 1020))->setChecked(true);
            qobject_cast<QPushButton*>(Find(box, 2))->click();
        });
        dialog.OnConfig();
        QVERIFY(preselected);
        QCOMPARE(profile.GetString("COM Setting", "Port", ""), std::string("COM2"));

        OnNextModal([&](QWidget* box) {
            qobject_cast<QRadioButton*>(Find(box, 1020))->setChecked(true);
            qobject_cast<QPushButton*>(Find(box, 1))->click();
        });
        dialog.OnConfig();
        QCOMPARE(profile.GetString("COM Setting", "Port", ""), std::string("COM3"));
    }

    // meter --port DEVICE: Connect opens DEVICE, and the settings file keeps its own port even though the
    // page's settings are saved when the window closes.
    void portForThisRunIsUsedAndNeverSaved() {
        const std::string before = "[COM Setting]\nPort=COM2\n[Counter]\nDevider=0\n";
        const settings::CProfile profile = Profile(before);
        testing_support::PseudoTerminal instrument;
        {
            control::CMeterDlg dialog(profile);
            dialog.UsePortForThisRun(instrument.Device());
            dialog.show();
            dialog.OnConnect();
            QCOMPARE(instrument.Receive(1), std::vector<std::uint8_t>{0x80});
            QVERIFY(dialog.StatusText().startsWith(QString::fromStdString(instrument.Device() + "\n")));
            qobject_cast<QAbstractButton*>(Find(&dialog, 1004))->click();
            QTest::mouseClick(dialog.PageWidget()->findChild<QWidget*>("1030"), Qt::LeftButton);
            dialog.close();
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 2000);
        }
        QCOMPARE(fileio::ReadWholeFile(profile.File()),
                 std::optional<std::string>("[COM Setting]\nPort=COM2\n[Counter]\nDevider=2\nInput=0\nType=0\n"));
    }

    void progressWindowDisablesItsOwnerAndShowsThePercentage() {
        QWidget owner;
        owner.show();
        control::CProgressDlg progress;
        progress.SetLimits(0, 1000);
        QVERIFY(progress.Open(&owner));
        QVERIFY(!owner.isEnabled());
        QVERIFY(progress.isEnabled());
        QCOMPARE(progress.size(), QSize(DluToPixelsX(186), DluToPixelsY(66)));
        auto* percent = qobject_cast<QLabel*>(Find(&progress, 1004));
        QCOMPARE(percent->text(), QString(" 0 %"));
        progress.SetPosition(370);
        QCOMPARE(percent->text(), QString("37%"));
        QCOMPARE(qobject_cast<QProgressBar*>(Find(&progress, 1003))->value(), 370);
        QTest::keyClick(&progress, Qt::Key_Escape);
        QTest::keyClick(&progress, Qt::Key_Return);
        QVERIFY(progress.isVisible());
        progress.Close();
        QVERIFY(owner.isEnabled());
        QVERIFY(!progress.isVisible());
    }

    // Disabling the window while the progress shows takes the focus from the control that had it; closing
    // the progress gives it back there, rather than to the window's first button.
    void progressWindowGivesTheFocusBack() {
        QWidget owner;
        auto* first = new QLineEdit(&owner);
        auto* second = new QLineEdit(&owner);
        second->move(0, 40);
        owner.show();
        QApplication::setActiveWindow(&owner);
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        second->setFocus();
        control::CProgressDlg progress;
        QVERIFY(progress.Open(&owner));
        progress.Close();
        QApplication::setActiveWindow(&owner);
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        QCOMPARE(QApplication::focusWidget(), second);
        QVERIFY(first);
    }

    void progressPositionAfterTheWindowClosedMeanwhileIsIgnored() {
        QWidget owner;
        control::CProgressDlg progress;
        progress.SetLimits(0, 100);
        QVERIFY(progress.Open(&owner));
        QMetaObject::invokeMethod(&progress, [&] { progress.Close(); }, Qt::QueuedConnection);
        progress.SetPosition(50);
        QCOMPARE(qobject_cast<QProgressBar*>(Find(&progress, 1003))->value(), 0);
        QVERIFY(owner.isEnabled());
    }

    void aboutBoxOpens() {
        control::CMeterDlg dialog(Profile());
        QString caption;
        QString text;
        OnNextModal([&](QWidget* box) {
            caption = box->windowTitle();
            for (QLabel* label : box->findChildren<QLabel*>()) text += label->text();
            qobject_cast<QPushButton*>(Find(box, 1))->click();
        });
        dialog.OnAbout();
        QCOMPARE(caption, QString("About Meter"));
        QVERIFY(text.contains("Meter Version 1.30.2"));
    }

    // The context menu offers what the control under the pointer and its page can do, then About.
    void contextMenuOffersThePagesCommands() {
        control::CMeterDlg dialog(Profile());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const struct {
            control::MeterPage page;
            const char* control;  // right-clicked in its middle
            QStringList items;
        } cases[] = {
            {control::PAGE_AFM, "1006", {"Save Sweep as &CSV...", "Save Plot as &PNG...", "A&nalysis...", "", "&About Meter..."}},
            {control::PAGE_AFM, "1024", {"&About Meter..."}},
            {control::PAGE_FREQ, "1045", {"&Log...", "", "&About Meter..."}},
        };
        for (const auto& c : cases) {
            dialog.SelectPage(c.page);
            QWidget* control = dialog.PageWidget()->findChild<QWidget*>(c.control);
            QVERIFY(control);
            QStringList items;
            QTimer::singleShot(50, [&] {
                QWidget* popup = QApplication::activePopupWidget();
                if (!popup) return;
                for (QAction* action : popup->actions()) items.append(action->isSeparator() ? "" : action->text());
                popup->close();
            });
            const QPoint middle = control->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, middle, control->mapToGlobal(middle));
            QApplication::sendEvent(control, &event);
            QVERIFY2(items == c.items, qPrintable(items.join("|")));
        }
    }

    // Every control of the main window and of its own dialogs has a name a screen reader can say; the lamps
    // say their state in words.
    void screenReaderCanNameEveryControl() {
        control::CMeterDlg dialog(Profile());
        dialog.show();
        QCOMPARE(support::UnnamedControls(&dialog), QStringList());
        const struct {
            int id;
            const char* name;
        } lamps[] = {{1014, "Connect: off"}, {1017, "Data TX: idle"}, {1016, "Data RX: idle"}, {1015, "Error: none"}};
        for (const auto& lamp : lamps)
            QCOMPARE(support::AccessibleOf(&dialog, QString::number(lamp.id))->text(QAccessible::Name), QString(lamp.name));

        commlink::CSelectPort port(&dialog, {{"/dev/ttyUSB0", "", "ttyUSB0", ""}});
        port.show();
        QCOMPARE(support::UnnamedControls(&port), QStringList());
        control::CAboutDlg about(&dialog);
        about.show();
        QCOMPARE(support::UnnamedControls(&about), QStringList());
        QVERIFY(dialog.Progress().Open(&dialog));
        dialog.Progress().SetLabel("WRITE TO CHIP");
        QCOMPARE(support::UnnamedControls(&dialog.Progress()), QStringList());
        dialog.Progress().Close();
    }

    // A lamp that changes colour is announced with its new state; "Data TX", green only while a byte is
    // written, announces nothing per byte.
    void lampChangesAreAnnounced() {
        testing_support::PseudoTerminal terminal;
        control::CMeterDlg dialog(Profile("[COM Setting]\nPort=" + terminal.Device() + "\n"));
        dialog.show();
        support::AccessibleEventSpy spy;
        const auto name = [&dialog](int id) {
            return support::AccessibleOf(&dialog, QString::number(id))->text(QAccessible::Name);
        };
        const auto announced = [&](int id, int times) {
            return spy.Count(Find(&dialog, id), QAccessible::NameChanged) == times;
        };
        dialog.OnConnect();  // writes the first byte of the handshake
        QCoreApplication::processEvents();
        QCOMPARE(name(1014), QString("Connect: on"));
        QVERIFY(announced(1014, 1));
        QCOMPARE(name(1017), QString("Data TX: idle"));
        QVERIFY(announced(1017, 0));
        terminal.Close();  // the device goes away: the link is lost
        QTRY_COMPARE(name(1015), QString("Error: link failed"));
        QCOMPARE(name(1014), QString("Connect: off"));
        QVERIFY(announced(1014, 2));
        QVERIFY(announced(1015, 1));
    }

    // "Data TX" turns green and red again around every byte within one handler: it ends as it began, so
    // nothing new is shown and it is not repainted, which at thousands of bytes a second would cost more
    // than sending them. "Connect" turns green and is.
    void lampsRepaintOnlyForANewColour() {
        testing_support::PseudoTerminal terminal;
        control::CMeterDlg dialog(Profile("[COM Setting]\nPort=" + terminal.Device() + "\n"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(50);
        support::PaintCounter tx;
        support::PaintCounter connect;
        Find(&dialog, 1017)->installEventFilter(&tx);
        Find(&dialog, 1014)->installEventFilter(&connect);
        dialog.OnConnect();  // writes the first byte of the handshake
        QTRY_COMPARE(connect.paints, 1);
        QTest::qWait(50);
        QCOMPARE(tx.paints, 0);
        QCOMPARE(static_cast<QLabel*>(Find(&dialog, 1017))->pixmap().toImage(), QPixmap(":/meter/149.png").toImage());
    }

    // "Data RX" turns green and red with every reply, faster than anyone can follow: the hello's reply and
    // the identification, answered at once, change it four times. It shows at most one colour a frame, so a
    // screen reader is not flooded either, and ends showing red: nothing is being received.
    void dataRxLampShowsAtMostOneColourAFrame() {
        testing_support::PseudoTerminal terminal;
        control::CMeterDlg dialog(Profile("[COM Setting]\nPort=" + terminal.Device() + "\n"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        support::AccessibleEventSpy spy;
        QElapsedTimer clock;
        dialog.OnConnect();
        clock.start();
        QCOMPARE(terminal.Receive(1), std::vector<std::uint8_t>{0x80});
        terminal.Send({0xA0});
        // The identification is asked for by the handler of the hello's reply.
        while (dialog.Engine().GetState() != control::State::Identify && clock.elapsed() < 5000)
            QCoreApplication::processEvents();
        terminal.Send({'B', 'E', 'N', 'C', 'H', ' ', ' ', '2'});
        while (!dialog.StatusText().contains("BENCH") && clock.elapsed() < 5000) QCoreApplication::processEvents();
        QVERIFY(dialog.StatusText().contains("BENCH"));
        const int frames = 1 + static_cast<int>(clock.elapsed()) / static_cast<int>(dialogs::FRAME.count());
        QTest::qWait(3 * static_cast<int>(dialogs::FRAME.count()));
        const int told = spy.Count(Find(&dialog, 1016), QAccessible::NameChanged);
        // One colour at the start of each frame and the last at the end of the last.
        QVERIFY2(told <= frames + 1, qPrintable(QStringLiteral("%1 changes in %2 frames").arg(told).arg(frames)));
        QCOMPARE(support::AccessibleOf(&dialog, "1016")->text(QAccessible::Name), QString("Data RX: idle"));
        QCOMPARE(static_cast<QLabel*>(Find(&dialog, 1016))->pixmap().toImage(), QPixmap(":/meter/149.png").toImage());
    }

    // Alt+A, Alt+F and Alt+P choose the pages, Alt+O the port and Alt+C connects, as the tooltips say; the
    // key of a disabled button does nothing.
    void buttonKeysPressTheButtons() {
        testing_support::PseudoTerminal terminal;
        control::CMeterDlg dialog(Profile("[COM Setting]\nPort=" + terminal.Device() + "\n"));
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const struct {
            int id;
            Qt::Key key;
            const char* page;  // the page shown afterwards, if the button shows one
        } keys[] = {{1003, Qt::Key_A, "136"}, {1004, Qt::Key_F, "137"}, {1005, Qt::Key_P, "154"},
                    {1009, Qt::Key_O, nullptr}, {1013, Qt::Key_C, nullptr}};
        for (const auto& key : keys) {
            auto* button = qobject_cast<QAbstractButton*>(Find(&dialog, key.id));
            QVERIFY2(button->toolTip().endsWith(QString(" (Alt+%1)").arg(QChar(key.key))), qPrintable(button->toolTip()));
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            if (key.id == 1009) OnNextModal([](QWidget* port) { qobject_cast<QDialog*>(port)->reject(); });
            // The port dialog gave the activation back when it closed, as the desktop does.
            QApplication::setActiveWindow(&dialog);
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QTest::keyClick(dialog.windowHandle(), key.key, Qt::AltModifier);
            QTRY_COMPARE(clicked.count(), 1);  // the button shows itself pressed for a moment first
            if (key.page) QCOMPARE(dialog.PageWidget()->objectName(), QString(key.page));
        }
        // Connected: Config is disabled until the link is lost; its keys tell why, and open no port dialog.
        QVERIFY(!Find(&dialog, 1009)->isEnabled());
        QSignalSpy clicked(qobject_cast<QAbstractButton*>(Find(&dialog, 1009)), &QAbstractButton::clicked);
        QString told;
        OnNextModal([&told](QWidget* box) {
            told = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString("not a message box");
            qobject_cast<QDialog*>(box)->reject();
        });
        QTest::keyClick(dialog.windowHandle(), Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(told, QString(control::CONFIG_GREYED_TEXT));
        QCOMPARE(clicked.count(), 0);
    }

    // A page's key pressed from a control on a page leaves the focus on the page: on the same control when
    // the page is shown again, on the new page's first control otherwise; never on a button on the way.
    void pageKeysKeepTheFocusOnThePage() {
        QStringList focused;
        control::CMeterDlg dialog(Profile());
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.SelectPage(control::PAGE_PROG);
        dialog.PageWidget()->findChild<QWidget*>("1034")->setFocus();
        connect(qApp, &QApplication::focusChanged, &dialog, [&focused](QWidget*, QWidget* now) {
            if (now) focused << now->objectName();
        });
        const struct {
            int button;
            Qt::Key key;
            const char* page;
            const char* control;  // the control with the focus afterwards, if it is known
        } keys[] = {{1005, Qt::Key_P, "154", "1034"}, {1004, Qt::Key_F, "137", nullptr},
                    {1003, Qt::Key_A, "136", nullptr}, {1005, Qt::Key_P, "154", nullptr}};
        for (const auto& key : keys) {
            focused.clear();
            QSignalSpy clicked(qobject_cast<QAbstractButton*>(Find(&dialog, key.button)), &QAbstractButton::clicked);
            QTest::keyClick(dialog.windowHandle(), key.key, Qt::AltModifier);
            QTRY_COMPARE(clicked.count(), 1);  // the button shows itself pressed for a moment first
            QCOMPARE(dialog.PageWidget()->objectName(), QString(key.page));
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus && dialog.PageWidget()->isAncestorOf(focus), qPrintable(focused.join(' ')));
            if (key.control) QCOMPARE(focus->objectName(), QString(key.control));
            QCOMPARE(focused, QStringList{focus->objectName()});
        }
    }

    // The window's own menu raised from the keyboard (the Menu key, Shift+F10) offers what the control with
    // the focus can do and opens at that control, wherever the pointer is.
    void keyboardMenuOpensAtTheFocusControl() {
        dialogs::CKeyboardMenuFilter filter;
        qApp->installEventFilter(&filter);
        control::CMeterDlg dialog(Profile());
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // A control of a page that offers a command of its own; the page itself offers "Log...".
        dialog.SelectPage(control::PAGE_FREQ);
        auto* offering = new QWidget(dialog.PageWidget());
        offering->setGeometry(40, 40, 60, 30);
        offering->setFocusPolicy(Qt::StrongFocus);
        offering->addAction(new QAction("&Export...", offering));
        offering->show();
        const struct {
            QWidget* control;
            bool byShiftF10;
            QStringList items;
        } cases[] = {
            {Find(&dialog, 1013), false, {"&About Meter..."}},
            {Find(&dialog, 1004), true, {"&About Meter..."}},
            {offering, false, {"&Export...", "&Log...", "", "&About Meter..."}},
            {offering, true, {"&Export...", "&Log...", "", "&About Meter..."}},
        };
        for (const auto& c : cases) {
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            c.control->setFocus();
            QVERIFY2(c.control->hasFocus(), qPrintable(c.control->objectName()));
            QStringList items;
            QRect shown;
            QTimer::singleShot(50, [&] {
                QWidget* popup = QApplication::activePopupWidget();
                if (!popup) return;
                for (QAction* action : popup->actions()) items.append(action->isSeparator() ? "" : action->text());
                shown = popup->geometry();
                popup->close();
            });
            if (c.byShiftF10) {
                QTest::keyClick(c.control, Qt::Key_F10, Qt::ShiftModifier);
            } else {
                // The pointer far from the control.
                QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), dialog.mapToGlobal(QPoint(0, 0)));
                QApplication::sendEvent(c.control, &event);
            }
            QVERIFY2(items == c.items, qPrintable(items.join("|")));
            const QPoint middle = c.control->mapToGlobal(c.control->rect().center());
            // Where the screen leaves no room to the right of the control, the menu keeps inside the screen.
            const QRect screen = dialog.screen()->geometry();
            const QString where = QString("menu at %1,%2, control's middle %3,%4")
                                      .arg(shown.left()).arg(shown.top()).arg(middle.x()).arg(middle.y());
            QVERIFY2(shown.top() == middle.y(), qPrintable(where));
            if (middle.x() + shown.width() <= screen.right() + 1)
                QVERIFY2(shown.left() == middle.x(), qPrintable(where));
            else
                QVERIFY2(screen.contains(shown) && shown.left() < middle.x(), qPrintable(where));
        }
        qApp->removeEventFilter(&filter);
    }

    void closeRequestEndsTheWindowAfter200ms() {
        control::CMeterDlg dialog(Profile());
        dialog.show();
        QElapsedTimer clock;
        clock.start();
        dialog.close();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.Engine().GetState(), control::State::Closing);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 2000);
        QVERIFY(clock.elapsed() >= 190);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // What the user typed on the PROG page belongs to the window: another page and back shows it again.
    // Closing with it neither written nor saved asks first, by the close box or by Esc; "Go Back" keeps the
    // window and the bytes.
    void typedImageOutlivesThePageAndClosingAsksFirst() {
        QVERIFY(testsupport::WriteCatalogue(m_folder.Path(), {{"24C01", 128}, {"24C02", 256}}));
        const testsupport::CWorkingFolder working(m_folder.Path());
        control::CMeterDlg dialog(Profile());
        dialog.show();
        const auto page = [&dialog] { return qobject_cast<programmer::CProgrammerDlg*>(dialog.PageWidget()); };
        dialog.SelectPage(control::PAGE_PROG);
        page()->HexView().setFocus();
        QTest::keyClicks(&page()->HexView(), "deadbeef");
        dialog.SelectPage(control::PAGE_FREQ);
        dialog.SelectPage(control::PAGE_PROG);
        const QByteArray typed = QByteArray::fromHex("deadbeef");
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(page()->HexView().Data().data()), 4), typed);

        support::ModalDriver driver;
        driver.answer = QMessageBox::No;
        dialog.close();
        dialog.reject();  // Esc, as the page passes it on
        QTRY_COMPARE(driver.boxes.size(), 1);
        QVERIFY(driver.boxes.front().text.startsWith("The chip image has changes"));
        QTest::qWait(300);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.Engine().GetState(), control::State::Idle);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(page()->HexView().Data().data()), 4), typed);

        driver.answer = QMessageBox::Yes;
        dialog.reject();
        QTRY_COMPARE(driver.boxes.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 2000);
    }

    // The log's pause mark is written as the FREQ page goes: when that fails, the window tells, with no page
    // to tell it, and the page that comes back offers Log... again.
    void counterLogFailingWhileFreqGoesIsTold() {
        control::CMeterDlg dialog(Profile());
        dialog.show();
        const auto press = [&dialog](int id) { qobject_cast<QAbstractButton*>(Find(&dialog, id))->click(); };
        const auto page = [&dialog] { return qobject_cast<counter::CFreqDlg*>(dialog.PageWidget()); };
        const auto path = m_folder / "gone.csv";
        press(1004);
        page()->SetFileChooser([&] { return QString::fromStdString(path.string()); });
        support::PageAction(*page(), "&Log...")->trigger();
        QVERIFY(page()->IsLogging());
        std::filesystem::remove(path);

        support::ModalDriver driver;
        press(1003);
        QTRY_COMPARE(driver.boxes.size(), 1);
        QCOMPARE(driver.boxes.front().text, "Cannot write file " + QString::fromStdString(path.string()) +
                                                ": The file was removed or replaced. Logging has stopped.");
        QVERIFY(!dialog.Counter().IsLogging());
        press(1004);
        QVERIFY(support::PageAction(*page(), "&Log...")->isVisible());
        QVERIFY(!support::PageAction(*page(), "Stop &Logging")->isVisible());
    }

    // The status text keeps the port's whole name; the narrow column shows the device's own name, its middle
    // left out where even that is too wide, and the whole path in the tip.
    void longPortPathFitsTheStatusColumn() {
        testing_support::PseudoTerminal terminal;
        const std::filesystem::path folder = m_folder / "a-checkout-of-the-meter-sources-with-a-long-name" / ".demo";
        std::filesystem::create_directories(folder);
        std::filesystem::create_symlink(terminal.Device(), folder / "meter-demo-port");
        const struct Case {
            std::string port;
            QString shown;  // empty: elided
        } cases[] = {
            {(folder / "meter-demo-port").string(), ""},
            {terminal.Device(), QString::fromStdString(terminal.Device().substr(5))},  // "pts/N"
        };
        for (const Case& test : cases) {
            control::CMeterDlg dialog(Profile("[COM Setting]\nPort=" + test.port + "\n"));
            dialog.show();
            dialog.OnConnect();
            const QString port = QString::fromStdString(test.port);
            QCOMPARE(dialog.StatusText(), port + "\n115200\n8 bit");
            const auto* status = qobject_cast<QLabel*>(Find(&dialog, 1022));
            const QStringList lines = status->text().split('\n');
            QCOMPARE(lines.mid(1), QStringList({"115200", "8 bit"}));
            if (test.shown.isEmpty()) {
                QVERIFY2(lines[0].startsWith("me") && lines[0].endsWith("ort") && lines[0].contains(QChar(0x2026)),
                         qPrintable(lines[0]));
            } else {
                QCOMPARE(lines[0], test.shown);
            }
            QVERIFY(status->fontMetrics().horizontalAdvance(lines[0]) <= status->contentsRect().width());
            QCOMPARE(status->toolTip(), port);
        }
    }

    // A device that the list does not hold, typed into Config with the keyboard, is written to meter.ini as typed;
    // typing lets go of a button or a device chosen before, and choosing one empties the field.
    void portDialogTakesATypedPath() {
        const settings::CProfile profile = Profile("[COM Setting]\nPort=COM2\n");
        control::CMeterDlg dialog(profile);
        OnNextModal([&](QWidget* box) {
            auto* path = qobject_cast<QLineEdit*>(Find(box, 1025));
            path->setFocus();
            QTest::keyClicks(path, "/dev/ttyAMA0");
            QVERIFY(!qobject_cast<QRadioButton*>(Find(box, 1019))->isChecked());
            QTest::keyClick(path, Qt::Key_Return);
        });
        dialog.OnConfig();
        QCOMPARE(profile.GetString("COM Setting", "Port", ""), std::string("/dev/ttyAMA0"));

        // Opened again, the path is in the field; a button chosen empties it.
        OnNextModal([&](QWidget* box) {
            QCOMPARE(qobject_cast<QLineEdit*>(Find(box, 1025))->text(), QString("/dev/ttyAMA0"));
            QTest::mouseClick(qobject_cast<QRadioButton*>(Find(box, 1020)), Qt::LeftButton);
            QCOMPARE(qobject_cast<QLineEdit*>(Find(box, 1025))->text(), QString());
            qobject_cast<QPushButton*>(Find(box, 1))->click();
        });
        dialog.OnConfig();
        QCOMPARE(profile.GetString("COM Setting", "Port", ""), std::string("COM3"));

        const commlink::SerialDevice usb{"/dev/ttyUSB0", "", "ttyUSB0", ""};
        commlink::CSelectPort select(nullptr, {usb});
        auto* list = qobject_cast<QListWidget*>(Find(&select, 1024));
        auto* path = qobject_cast<QLineEdit*>(Find(&select, 1025));
        select.m_strDevice = usb.path;
        OnNextModal([&](QWidget*) {
            QCOMPARE(list->currentRow(), 0);
            QTest::keyClicks(path, "/dev/rfcomm0");
            QVERIFY(list->selectedItems().isEmpty());
            qobject_cast<QPushButton*>(Find(&select, 1))->click();
        });
        select.exec();
        QCOMPARE(select.m_strDevice, std::string("/dev/rfcomm0"));
        OnNextModal([&](QWidget*) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            QCOMPARE(path->text(), QString());
            qobject_cast<QPushButton*>(Find(&select, 1))->click();
        });
        select.exec();
        QCOMPARE(select.m_strDevice, usb.path);
    }

    // An adapter chosen by its by-id name keeps that name in the settings, whichever ttyUSB number it has
    // now and whether it is plugged in or not.
    void portChosenByItsByIdNameKeepsIt() {
        const std::string name = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
        const std::string byId = "/dev/serial/by-id/" + name;
        const std::filesystem::path root = m_folder / "by-id-root";
        std::filesystem::create_directories(root / "dev/serial/by-id");
        for (const char* kernel : {"ttyUSB0", "ttyUSB1"}) std::ofstream(root / "dev" / kernel).put('\n');
        enum class Choice { Row, Nothing, Typed };
        const struct {
            const char* what;
            const char* pluggedOn;  // the kernel device the link points at; none: unplugged
            std::string before;
            Choice choice;
        } cases[] = {
            {"chosen from the list", "ttyUSB0", "COM1", Choice::Row},
            {"re-plugged on another number", "ttyUSB1", byId, Choice::Nothing},
            {"unplugged", nullptr, byId, Choice::Nothing},
            {"typed", "ttyUSB1", "COM1", Choice::Typed},
        };
        for (const auto& c : cases) {
            std::filesystem::remove(root / "dev/serial/by-id" / name);
            if (c.pluggedOn)
                std::filesystem::create_symlink(std::string("../../") + c.pluggedOn, root / "dev/serial/by-id" / name);
            commlink::CSelectPort select(nullptr, commlink::FindSerialDevices(root));
            select.m_nSelection = commlink::PreselectedPortIndex(c.before);
            select.m_strDevice = c.before;
            auto* list = qobject_cast<QListWidget*>(Find(&select, 1024));
            OnNextModal([&](QWidget*) {
                if (c.choice == Choice::Row) {
                    const auto rows = list->findItems(QString::fromStdString(name), Qt::MatchStartsWith);
                    QCOMPARE(rows.size(), 1);
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rows.front()).center());
                } else if (c.choice == Choice::Typed) {
                    QTest::keyClicks(qobject_cast<QLineEdit*>(Find(&select, 1025)), QString::fromStdString(byId));
                }
                qobject_cast<QPushButton*>(Find(&select, 1))->click();
            });
            select.exec();
            const std::string after = commlink::PortAfterSelection(c.before, select.m_nSelection, select.m_strDevice);
            QVERIFY2(after == byId, (std::string(c.what) + ": " + after).c_str());
        }
    }

    // The machine's serial devices beside COM1 to COM4: one choice in the dialog, either a device or a button.
    void portDialogOffersTheSerialDevices() {
        const commlink::SerialDevice ftdi{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                                          "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0", ""};
        const commlink::SerialDevice barred{"/dev/ttyACM0", "", "ttyACM0", "not in group dialout"};
        {
            commlink::CSelectPort dialog(nullptr, {ftdi, barred});
            QCOMPARE(dialog.size(), QSize(DluToPixelsX(380), DluToPixelsY(106)));
            QCOMPARE(Find(&dialog, 1018)->mapTo(&dialog, QPoint()), QPoint(DluToPixelsX(16), DluToPixelsY(16)));
            QCOMPARE(Find(&dialog, 1)->geometry().topLeft(), QPoint(DluToPixelsX(70), DluToPixelsY(8)));
            auto* list = qobject_cast<QListWidget*>(Find(&dialog, 1024));
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->item(0)->text(), QString("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (ttyUSB0)"));
            QCOMPARE(list->item(1)->text(), QString("/dev/ttyACM0: not in group dialout"));
            QVERIFY(list->item(1)->toolTip().startsWith("/dev/ttyACM0\nYou may not open it"));

            dialog.m_nSelection = 1;
            OnNextModal([&](QWidget*) {
                QVERIFY(qobject_cast<QRadioButton*>(Find(&dialog, 1019))->isChecked());
                QVERIFY(list->selectedItems().isEmpty());
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
                QVERIFY(!qobject_cast<QRadioButton*>(Find(&dialog, 1019))->isChecked());
                qobject_cast<QPushButton*>(Find(&dialog, 1))->click();
            });
            dialog.exec();
            QCOMPARE(dialog.m_nSelection, -1);
            QCOMPARE(dialog.m_strDevice, ftdi.path);

            // Opened again on that device: it is chosen; a button then takes its place.
            OnNextModal([&](QWidget*) {
                QCOMPARE(list->currentRow(), 0);
                qobject_cast<QRadioButton*>(Find(&dialog, 1020))->click();
                QVERIFY(list->selectedItems().isEmpty());
                qobject_cast<QPushButton*>(Find(&dialog, 1))->click();
            });
            dialog.exec();
            QCOMPARE(dialog.m_nSelection, 2);
            QCOMPARE(dialog.m_strDevice, std::string());
        }
        commlink::CSelectPort none(nullptr, {});
        auto* list = qobject_cast<QListWidget*>(Find(&none, 1024));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("No serial devices found"));
        QCOMPARE(list->item(0)->flags(), Qt::NoItemFlags);
    }
};

}  // namespace

QTEST_MAIN(MeterDlgTest)
#include "meter_dlg_test.moc"
