// A user without a mouse, against the simulated instrument in real time: every job of the three pages with
// the keyboard alone, keys sent to whatever has the focus, menus and dialogs answered by keys too.

#include "common/atomic_file.h"
#include "common/ui/keyboard_menu_filter.h"
#include "control/ui/meter_dlg.h"
#include "hexedit/ui/hex_edit_widget.h"
#include "support/chip_catalogue.h"
#include "support/simulator_process.h"
#include "support/temp_folder.h"
#include "support/working_folder.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>

namespace {

QWidget* KeyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return QApplication::activeWindow();
}

void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(KeyTarget(), static_cast<Qt::Key>(key), modifiers);
}

void Type(const QString& text) { QTest::keyClicks(KeyTarget(), text); }

// The windows that open in a nested event loop (a menu, a file dialog, a message box) are answered by keys
// as they appear, in the order the test expects them; each answer is checked against what opened.
class KeyboardUser : public QObject {
public:
    KeyboardUser() {
        connect(&m_timer, &QTimer::timeout, this, &KeyboardUser::Poll);
        m_timer.start(10);
    }
    // `what` names the window the next answer is for: "menu", "file" or a message box's text.
    void Expect(const QString& what, std::function<void()> keys) { m_answers.push_back({what, std::move(keys)}); }
    [[nodiscard]] bool Done() const { return m_answers.empty(); }
    QStringList seen;

private:
    struct Answer {
        QString what;
        std::function<void()> keys;
    };
    void Poll() {
        QWidget* window = QApplication::activePopupWidget();
        if (!window) window = QApplication::activeModalWidget();
        if (!window || window == m_answered || m_answers.empty()) return;
        QString what;
        if (qobject_cast<QMenu*>(window)) what = "menu";
        else if (qobject_cast<QFileDialog*>(window)) what = "file";
        else if (auto* box = qobject_cast<QMessageBox*>(window)) what = box->text();
        else return;
        m_answered = window;
        seen << what;
        if (what != m_answers.front().what) return;  // the test's QTRY on Done() fails and shows `seen`
        auto keys = std::move(m_answers.front().keys);
        m_answers.pop_front();
        QMetaObject::invokeMethod(this, [keys] { keys(); }, Qt::QueuedConnection);
    }
    QTimer m_timer;
    QPointer<QWidget> m_answered;
    std::deque<Answer> m_answers;
};

// Counts what the mouse did while it lives: nothing, in this test.
class MouseWatch : public QObject {
public:
    MouseWatch() { qApp->installEventFilter(this); }
    ~MouseWatch() override { qApp->removeEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick || type == QEvent::Wheel)
            ++presses;
        return false;
    }
};

// Tab until the focus is on a widget that `wanted` accepts; false when a whole round finds none.
bool TabTo(const std::function<bool(QWidget*)>& wanted) {
    for (int i = 0; i < 80; ++i) {
        if (QWidget* focus = QApplication::focusWidget(); focus && wanted(focus)) return true;
        Key(Qt::Key_Tab);
    }
    return false;
}

QAccessibleInterface* FocusAccessible() { return QAccessible::queryAccessibleInterface(QApplication::focusWidget()); }

bool FocusIsRadio() {
    QAccessibleInterface* item = FocusAccessible();
    return item && item->role() == QAccessible::RadioButton;
}

std::string Counting(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

class KeyboardE2eTest : public QObject {
    Q_OBJECT

    testsupport::TempFolder m_folder;

    // Shift+F10 on the focused control, the menu item by its key, a file named in the file dialog: the file
    // is written.
    void FileFromMenu(KeyboardUser& user, Qt::Key item, const char* name) {
        const QString path = QString::fromStdString((m_folder / name).string());
        user.Expect("menu", [item] { Key(item); });
        user.Expect("file", [path] {
            Type(path);
            Key(Qt::Key_Return);
        });
        Key(Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY2(user.Done(), qPrintable(user.seen.join(", ")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, 5000);
    }

private slots:
    void everyPageWorksWithoutAMouse() {
        const auto chip = m_folder / "chip.bin";
        QVERIFY(!fileio::WriteFileAtomically(chip, Counting(256)));
        testsupport::CSimulatorProcess simulator(
            {"--input-hz", "1000000", "--time-scale", "0.01", "--chip-image", chip.string()});
        const std::optional<std::string> device = simulator.ReadLine();
        QVERIFY(device);
        const auto settings = m_folder / "meter.ini";
        QVERIFY(!fileio::WriteFileAtomically(settings, "[COM Setting]\nPort=" + *device + "\n"));
        QVERIFY(testsupport::WriteCatalogue(m_folder.Path(), {{"24C01", 128}, {"24C02", 256}}));
        const testsupport::CWorkingFolder working(m_folder.Path());

        // As the program's application object does: Shift+F10 opens the focused control's menu.
        dialogs::CKeyboardMenuFilter menuKey;
        qApp->installEventFilter(&menuKey);
        MouseWatch mouse;
        KeyboardUser user;
        control::CMeterDlg dialog{settings::CProfile(settings)};
        dialog.show();
        // A window manager makes the window active when it opens and again when a dialog over it closes;
        // the offscreen platform has none, so the test does.
        const auto activate = [&dialog] {
            QApplication::setActiveWindow(&dialog);
            return QTest::qWaitForWindowActive(&dialog);
        };
        QVERIFY(activate());

        const auto page = [&dialog] { return dialog.PageWidget() ? dialog.PageWidget()->objectName() : QString(); };
        Key(Qt::Key_C, Qt::AltModifier);  // Connect
        QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusText().endsWith("SIM 1.0"), 5000);

        // FREQ: another gate and the other input by arrow keys, then a log started from the context menu.
        Key(Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(page(), QString("137"));
        QVERIFY(TabTo([](QWidget*) { return FocusIsRadio(); }));
        const QString firstGate = FocusAccessible()->text(QAccessible::Name);
        Key(Qt::Key_Down);
        QVERIFY(FocusIsRadio());
        QVERIFY(FocusAccessible()->text(QAccessible::Name) != firstGate);
        QVERIFY(FocusAccessible()->state().checked);
        const QString gate = FocusAccessible()->text(QAccessible::Name);
        QVERIFY(TabTo([&](QWidget*) {
            return FocusIsRadio() && FocusAccessible()->text(QAccessible::Name).contains(':');
        }));
        const QString firstInput = FocusAccessible()->text(QAccessible::Name);
        Key(Qt::Key_Down);
        QVERIFY(FocusAccessible()->text(QAccessible::Name) != firstInput);
        QVERIFY(FocusAccessible()->state().checked);

        FileFromMenu(user, Qt::Key_L, "readings.csv");  // "Log..."
        if (QTest::currentTestFailed()) return;
        QVERIFY(activate());

        // AFM: the plot takes the focus, arrows move the marker, the sweep saved from the context menu.
        Key(Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(page(), QString("136"));
        QVERIFY(TabTo([](QWidget* focus) { return focus->objectName() == "1006"; }));
        // The plot's summary names the marker's point: eleven points on.
        QAccessibleInterface* plot = FocusAccessible();
        const auto markerPoint = [plot] {
            static const QRegularExpression point("point (\\d+) of");
            return point.match(plot->text(QAccessible::Description)).captured(1).toInt();
        };
        const int before = markerPoint();
        Key(Qt::Key_Right, Qt::ShiftModifier);
        Key(Qt::Key_Right);
        QCOMPARE(markerPoint(), before + 11);

        FileFromMenu(user, Qt::Key_C, "sweep.csv");  // "Save Sweep as CSV..."
        if (QTest::currentTestFailed()) return;
        QVERIFY(activate());

        // PROG: READ, a byte typed into the view, WRITE (which verifies).
        Key(Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(page(), QString("154"));
        user.Expect("Read chip OK", [] { Key(Qt::Key_Return); });
        Key(Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY2_WITH_TIMEOUT(user.Done(), qPrintable(user.seen.join(", ")), 5000);
        QTRY_COMPARE(dialog.Engine().GetState(), control::State::Idle);
        QVERIFY(activate());
        QVERIFY(TabTo([](QWidget* focus) { return qobject_cast<hexedit::CHexEditWidget*>(focus) != nullptr; }));
        Type("5a");
        user.Expect("Verify chip OK", [] { Key(Qt::Key_Return); });
        Key(Qt::Key_W, Qt::AltModifier);
        QTRY_VERIFY2_WITH_TIMEOUT(user.Done(), qPrintable(user.seen.join(", ")), 10000);
        std::string expected = Counting(256);
        expected[0] = '\x5A';
        QCOMPARE(fileio::ReadWholeFile(chip).value_or(""), expected);

        QCOMPARE(mouse.presses, 0);
    }
};

}  // namespace

QTEST_MAIN(KeyboardE2eTest)
#include "keyboard_e2e_test.moc"
