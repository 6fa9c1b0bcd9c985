// The FREQ page as a screen reader and a keyboard user meet it: every element named, the reading, the
// statistics and the chart as text that follows the readings, the choices as radio buttons.

// Project
#include "session/meter_codes.h"
#include "control/ui/meter_dlg.h"
#include "counter/ui/freq_dlg.h"
#include "counter/ui/reading_chart.h"
#include "meter/counter/ui/freq_page_fixture.h"
#include "support/ui/accessibility.h"

// Qt
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWindow>
#include <QtTest>

// Standard
#include <array>
#include <cstdint>

namespace {

using pages::Measuring;

void Deliver(counter::CFreqDlg& page, std::uint32_t count) {
    const std::array<std::uint8_t, 3> bytes{static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                            static_cast<std::uint8_t>(count >> 16)};
    page.StoreCount(bytes, {static_cast<std::uint8_t>(page.GateIndex()), static_cast<std::uint8_t>(page.InputIndex())});
    page.ShowFrequency();
}

QString NameOf(QWidget* window, const QString& objectName) {
    QAccessibleInterface* item = support::AccessibleOf(window, objectName);
    return item ? item->text(QAccessible::Name) : QString("<none>");
}

QAccessibleInterface* Focused() {
    return QApplication::focusWidget() ? QAccessible::queryAccessibleInterface(QApplication::focusWidget()) : nullptr;
}

// The Menu key as the window system hands it over: a context menu event for the window, which Qt passes on
// to the focus widget.
void PressMenuKey(QWidget* window) {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(window->windowHandle(), &event);
}

class FreqAccessibilityTest : public QObject {
    Q_OBJECT

    freqtest::SettingsFile m_settings;
    settings::CProfile Profile(const std::string& text) { return m_settings.Profile(text); }

private slots:
    // The digit, unit and lamp pictures and the black area are spoken for by other elements (the reading,
    // the choices, the chart): nothing a user sees is left without a name, and no bare picture remains.
    void nothingOnThePageIsNameless() {
        counter::CFreqDlg page(Profile(""), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(support::UnnamedControls(&page), QStringList());
        for (QAccessibleInterface* item : support::VisibleAccessibles(&page))
            QVERIFY2(item->role() != QAccessible::Graphic, qPrintable(support::Announced(item)));
    }

    // The reading is one element with the digits' text and unit, and what the page says of a reading that
    // is not live; it is told anew when it changes, and only then.
    void theReadingIsTextThatFollowsTheDigits() {
        support::AccessibleEventSpy spy;
        counter::CFreqDlg page(Profile("[Counter]\nDevider=1\n"), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QWidget* reading = page.findChild<QWidget*>("reading");
        QVERIFY(reading);
        QCOMPARE(NameOf(&page, "reading"), QString("0 Hz. Not measuring. Press Connect to start."));

        struct Step {
            const char* what;
            std::function<void()> action;
            QString name;
        };
        const Step steps[] = {
            {"cycle running", [&] { page.ShowMeasuring(Measuring::Running); }, "0 Hz. Waiting for the first count..."},
            {"count", [&] { Deliver(page, 999994); }, "999994 Hz"},
            {"another count", [&] { Deliver(page, 1000002); }, "1000002 Hz"},
            {"100 ms gate", [&] { page.SelectGate(2); Deliver(page, 12345); }, "123.45 kHz"},
            {"link lost", [&] { page.ShowMeasuring(Measuring::Lost); },
             "123.45 kHz. Link lost: the last count before it. Press Connect to measure again."},
        };
        for (const Step& step : steps) {
            spy.Clear();
            step.action();
            QCoreApplication::processEvents();
            QVERIFY2(NameOf(&page, "reading") == step.name, step.what);
            QVERIFY2(spy.Count(reading, QAccessible::NameChanged) == 1, step.what);
        }
        // The same count again changes nothing a screen reader hears.
        page.ShowMeasuring(Measuring::Running);
        Deliver(page, 12345);
        QCoreApplication::processEvents();
        spy.Clear();
        Deliver(page, 12345);
        page.ShowFrequency();
        QCoreApplication::processEvents();
        QCOMPARE(spy.Count(reading, QAccessible::NameChanged), 0);
    }

    // The statistics as their lines and the chart as a summary of what it draws, told as readings arrive.
    void statisticsAndChartFollowTheReadings() {
        support::AccessibleEventSpy spy;
        counter::CFreqDlg page(Profile("[Counter]\nDevider=1\n"), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* chart = page.findChild<counter::CReadingChart*>();
        QWidget* statistics = chart->findChild<QWidget*>("statistics");
        QVERIFY(statistics);
        QAccessibleInterface* chartItem = QAccessible::queryAccessibleInterface(chart);
        QCOMPARE(chartItem->role(), QAccessible::Chart);
        QCOMPARE(chartItem->text(QAccessible::Name), QString("Chart of readings: Not measuring. Press Connect to start."));
        QVERIFY(NameOf(&page, "statistics").startsWith("Readings: 0, Mean: -, "));

        spy.Clear();
        page.ShowMeasuring(Measuring::Running);
        QTRY_COMPARE(chartItem->text(QAccessible::Name), QString("Chart of readings: Waiting for readings"));
        QTRY_COMPARE(spy.Count(chart, QAccessible::NameChanged), 1);
        spy.Clear();
        for (std::uint32_t count : {1002u, 1000u, 1001u}) Deliver(page, count);
        QTRY_COMPARE(chartItem->text(QAccessible::Name), QString("Chart of the last 3 readings: 1000 Hz to 1002 Hz"));
        const QString text = NameOf(&page, "statistics");
        QVERIFY2(text.startsWith("Readings: 3, Mean: 1001.000 Hz, Std. deviation: 1.000 Hz, Minimum: 1000 Hz, "
                                 "Maximum: 1002 Hz, Allan dev. (1 s): "),
                 qPrintable(text));
        QTRY_VERIFY(spy.Count(chart, QAccessible::NameChanged) >= 1);
        QTRY_VERIFY(spy.Count(statistics, QAccessible::NameChanged) >= 1);
        // Told no more often than painted: three readings at once are one or two announcements, not three.
        QTest::qWait(250);
        QVERIFY(spy.Count(statistics, QAccessible::NameChanged) <= 2);
    }

    // From the keyboard alone: Tab reaches the reading, each group at its chosen choice and the chart; the
    // arrows choose within a group, as radio buttons do, and what they choose is what a click chooses.
    void theChoicesAreRadioButtonsForTheKeyboard() {
        support::AccessibleEventSpy spy;
        counter::CFreqDlg page(Profile("[Counter]\nDevider=1\nInput=0\n"), nullptr);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.findChild<QWidget*>("reading")->setFocus();

        struct Key {
            Qt::Key key;
            QString focus;  // the object name of the focus widget after the key
            int gate, input;
        };
        const Key keys[] = {
            {Qt::Key_Tab, "1029", 1, 0},      // the gate group, at the chosen "1 second"
            {Qt::Key_Down, "1031", 2, 0},     // moving is choosing
            {Qt::Key_Right, "1033", 3, 0},
            {Qt::Key_Down, "1027", 0, 0},     // round to the first
            {Qt::Key_Up, "1033", 3, 0},
            {Qt::Key_Tab, "1035", 3, 0},      // the input group, at "1 : 1"
            {Qt::Key_Down, "1037", 3, 1},
            {Qt::Key_Tab, "", 3, 1},          // the chart
            {Qt::Key_Backtab, "1037", 3, 1},  // back to the chosen input, not to the first
            {Qt::Key_Backtab, "1033", 3, 1},
        };
        for (const Key& key : keys) {
            QTest::keyClick(QApplication::focusWidget(), key.key);
            QWidget* focus = QApplication::focusWidget();
            const QString where = QString("after %1").arg(QKeySequence(key.key).toString());
            QVERIFY2(focus && focus->objectName() == key.focus, qPrintable(where));
            QVERIFY2(page.GateIndex() == key.gate && page.InputIndex() == key.input, qPrintable(where));
        }

        // The one focused is a radio button named by its caption, checked, and its lamp is lit.
        QAccessibleInterface* focused = Focused();
        QCOMPARE(focused->role(), QAccessible::RadioButton);
        QCOMPARE(focused->text(QAccessible::Name), QString("10 mseconds"));
        QVERIFY(focused->state().checkable && focused->state().checked && focused->state().focused);
        QVERIFY(!QAccessible::queryAccessibleInterface(page.findChild<QWidget*>("1027"))->state().checked);
        QCOMPARE(page.findChild<QLabel*>("1032")->pixmap().toImage(), QPixmap(":/meter/148.png").toImage());

        // Space chooses the focused choice; a choice told as checked or unchecked is announced.
        page.SelectGate(0);
        spy.Clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(page.GateIndex(), 3);
        QCOMPARE(spy.Count(page.findChild<QWidget*>("1033"), QAccessible::StateChanged), 1);
        QCOMPARE(spy.Count(page.findChild<QWidget*>("1027"), QAccessible::StateChanged), 1);

        // A screen reader's press does the same.
        focused = QAccessible::queryAccessibleInterface(page.findChild<QWidget*>("1031"));
        focused->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(page.GateIndex(), 2);
    }

    // The page's context menu (the log) opens from the keyboard on each control that takes the focus, at
    // that control.
    void theContextMenuOpensFromTheKeyboard() {
        control::CMeterDlg dialog(Profile(""));
        dialog.SelectPage(control::PAGE_FREQ);
        dialog.show();
        QWidget* page = dialog.PageWidget();
        QVERIFY(page);
        for (const char* control : {"reading", "1027", "chart"}) {
            // The offscreen platform leaves no window active after a menu.
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QWidget* target = QString(control) == "chart" ? page->findChild<counter::CReadingChart*>()
                                                          : page->findChild<QWidget*>(control);
            QVERIFY2(target && (target->focusPolicy() & Qt::TabFocus), control);
            target->setFocus(Qt::TabFocusReason);
            QVERIFY2(target->hasFocus(), control);
            QStringList shown;
            QRect menuAt;
            QTimer::singleShot(0, [&] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (QAction* action : menu->actions()) shown << action->text();
                    menuAt = menu->geometry();
                    menu->close();
                }
            });
            PressMenuKey(&dialog);
            QVERIFY2(shown.contains("&Log..."), qPrintable(QString(control) + ": " + shown.join('|')));
            const QRect controlAt(target->mapToGlobal(QPoint(0, 0)), target->size());
            QVERIFY2(controlAt.contains(menuAt.topLeft()),
                     qPrintable(QString("%1: menu at %2,%3").arg(control).arg(menuAt.x()).arg(menuAt.y())));
        }
    }
};

}  // namespace

QTEST_MAIN(FreqAccessibilityTest)
#include "freq_accessibility_test.moc"
