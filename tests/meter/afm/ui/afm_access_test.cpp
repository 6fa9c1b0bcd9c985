// The AFM page without a mouse and through a screen reader: every control named, the readouts and the plot
// read as text and announced when they change, the spins and the gain heard as values, the marker moved and
// the plot's menu opened by key, and ENTER's dialog titled, labelled and reached by Alt+E.

// Project
#include "afm/plot_frame.h"
#include "afm/sweep_data.h"
#include "afm/ui/afm_dlg.h"
#include "afm/ui/readout_text.h"
#include "afm/ui/response_plot.h"
#include "common/ui/arrow_spin.h"
#include "control/ui/meter_dlg.h"
#include "meter/afm/ui/afm_page_fixture.h"
#include "support/ui/accessibility.h"

// Qt
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

// Standard
#include <cstdint>
#include <functional>

namespace {

using afmtest::FlatBlock;
using afmtest::OnNextModal;
using support::AccessibleEventSpy;
using support::AccessibleOf;
using support::Announced;

QWidget* Find(const QWidget* parent, int id) { return parent->findChild<QWidget*>(QString::number(id)); }
QAccessibleInterface* Accessible(QWidget* window, int id) { return AccessibleOf(window, QString::number(id)); }
QString Name(QWidget* window, int id) { return Accessible(window, id)->text(QAccessible::Name); }
QString Summary(const afm::CAfmDlg& page) {
    return QAccessible::queryAccessibleInterface(afmtest::PlotWidget(page))->text(QAccessible::Description);
}
QString Shown(const afm::CAfmDlg& page, int id) {
    return qobject_cast<afm::CReadoutText*>(Find(&page, id))->Text();
}

// The readouts' texts as the model makes them for the page now, as the readouts show them.
QString Expected(const std::string& text) { return QString::fromStdString(text).replace("\r\n", "\n"); }

class AfmAccessTest : public QObject {
    Q_OBJECT

    afmtest::SettingsFile m_file;
    settings::CProfile Profile(const std::string& text) { return m_file.Profile(text); }

private slots:
    // Nothing that the user sees or operates on the page, alone or on the main window, goes unnamed.
    void everyControlIsNamed() {
        afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(support::UnnamedControls(&page), QStringList());
        QCOMPARE(Name(&page, 1006), QString("Response plot"));
        QCOMPARE(Accessible(&page, 1006)->role(), QAccessible::Chart);
    }

    // The readouts read exactly as shown and the plot's summary gives the span and the marker's point,
    // frequency and level. A sweep that changes them, and a marker moved, is announced; a sweep that changes
    // nothing is not.
    void readoutsAndSummaryFollowTheSweepAndTheMarker() {
        AccessibleEventSpy spy;
        afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        afm::CResponsePlot* plot = afmtest::PlotWidget(page);
        QWidget* marker = Find(&page, 1024);
        QWidget* extremes = Find(&page, 1044);
        QCOMPARE(Name(&page, 1024), QString("F - 703125 Hz\nL - 2.502444 V \nStart:703125 Hz\nEnd:708607 Hz\n"
                                            "Delta:5482 Hz\nGain - 1.0   "));
        QCOMPARE(Name(&page, 1044), QString("Max:4.877810 V\nF:703210 Hz\nMin:0.122190 V\nF:704923 Hz"));
        QCOMPARE(Summary(page), QString("Sweep from 703125 Hz to 708607 Hz. Marker at point 0 of 512: 703125 Hz, "
                                        "2.502444 V."));

        struct Step {
            const char* what;
            std::function<void()> action;
            bool readoutsChange;
            QString summary;
        };
        const afmtest::Block flat = FlatBlock(1023);
        const Step steps[] = {
            {"a sweep", [&] { page.Model().StoreBlock(flat); page.DrawResponse(); }, true,
             "Sweep from 703125 Hz to 708607 Hz. Marker at point 0 of 512: 703125 Hz, 5.000000 V."},
            {"the same sweep again", [&] { page.Model().StoreBlock(flat); page.DrawResponse(); }, false,
             "Sweep from 703125 Hz to 708607 Hz. Marker at point 0 of 512: 703125 Hz, 5.000000 V."},
            {"the marker by key", [&] { QTest::keyClick(plot, Qt::Key_Right, Qt::ShiftModifier); }, true,
             "Sweep from 703125 Hz to 708607 Hz. Marker at point 10 of 512: 703232 Hz, 5.000000 V."},
        };
        for (const Step& step : steps) {
            spy.Clear();
            step.action();
            afm::CSweepData data;
            data.StoreBlock(flat);
            QCOMPARE(Name(&page, 1024), Expected(data.FormatMarkerText(page.Settings())));
            QCOMPARE(Name(&page, 1044), Expected(data.FormatExtremesText(page.Settings())));
            QCOMPARE(Name(&page, 1024), Shown(page, 1024));
            QCOMPARE(Summary(page), step.summary);
            QVERIFY2(spy.Count(marker, QAccessible::NameChanged) == (step.readoutsChange ? 1 : 0), step.what);
            QVERIFY2(spy.Count(plot, QAccessible::DescriptionChanged) == (step.readoutsChange ? 1 : 0), step.what);
        }
        // The extremes of a flat sweep stay put while the marker moves.
        QCOMPARE(spy.Count(extremes, QAccessible::NameChanged), 0);
    }

    // The byte spins are spin boxes named by their group and place, their value the byte; each step is
    // announced, Up and Down step them as on any spin box, and a screen reader can set them. The gain track
    // bar is heard as the gain the readout shows.
    void spinsAndGainAreHeardAsValues() {
        AccessibleEventSpy spy;
        afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        const std::pair<int, QString> spins[] = {
            {1017, "SpinBox 'Start frequency byte 1' = 1"}, {1016, "SpinBox 'Start frequency byte 2' = 0"},
            {1014, "SpinBox 'Start frequency byte 3' = 0"}, {1020, "SpinBox 'Start frequency byte 4' = 0"},
            {1013, "SpinBox 'Deviation byte 1' = 0"},       {1011, "SpinBox 'Deviation byte 2' = 1"},
            {1012, "SpinBox 'Deviation byte 3' = 0"},
        };
        for (const auto& [id, announced] : spins) QCOMPARE(Announced(Accessible(&page, id)), announced);

        auto* spin = qobject_cast<dialogs::CArrowSpin*>(Find(&page, 1020));
        spin->setFocus();
        const struct {
            Qt::Key key;
            int value;
        } keys[] = {{Qt::Key_Up, 1}, {Qt::Key_Up, 2}, {Qt::Key_Down, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_Down, 0}};
        for (const auto& press : keys) {
            spy.Clear();
            QTest::keyClick(spin, press.key);
            QCOMPARE(int{page.Settings().startBytes[3]}, press.value);
            QCOMPARE(Accessible(&page, 1020)->valueInterface()->currentValue().toInt(), press.value);
            QCOMPARE(spy.Count(spin, QAccessible::ValueChanged), 1);
        }
        // Set by a screen reader: the byte follows, as from the arrows; beyond the range it stops at the end.
        Accessible(&page, 1016)->valueInterface()->setCurrentValue(200);
        QCOMPARE(int{page.Settings().startBytes[1]}, 200);
        Accessible(&page, 1017)->valueInterface()->setCurrentValue(300);
        QCOMPARE(int{page.Settings().startBytes[0]}, 84);
        // A step against the end changes nothing and says nothing.
        spy.Clear();
        auto* top = qobject_cast<dialogs::CArrowSpin*>(Find(&page, 1017));
        QTest::keyClick(top, Qt::Key_Up);
        QCOMPARE(int{page.Settings().startBytes[0]}, 84);
        QCOMPARE(spy.Count(top, QAccessible::ValueChanged), 0);

        auto* gain = qobject_cast<QSlider*>(Find(&page, 1043));
        QCOMPARE(Announced(Accessible(&page, 1043)), QString("Slider 'Gain' = 1.0"));
        QCOMPARE(Accessible(&page, 1043)->text(QAccessible::Value), QString("1.0"));
        spy.Clear();
        QTest::keyClick(gain, Qt::Key_Up);
        QCOMPARE(Announced(Accessible(&page, 1043)), QString("Slider 'Gain' = 1.1"));
        Accessible(&page, 1043)->valueInterface()->setCurrentValue(2.5);
        QCOMPARE(page.Settings().gain, 2.5);
        QVERIFY(Shown(page, 1024).endsWith("Gain - 2.5   "));
        // The slider announces its own value changes; Qt sends those only where a screen reader listens.
    }

    // The plot is reached by Tab; Left and Right move the marker a point, Shift ten, Home and End to the
    // ends, stopping there. Each move is the one a press on that point makes: the same marker line and the
    // same readouts.
    void markerMovesByKey() {
        afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE + std::string("Marker=5\n")), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        afm::CResponsePlot* plot = afmtest::PlotWidget(page);
        Find(&page, 1042)->setFocus();
        for (int tabs = 0; tabs < 20 && QApplication::focusWidget() != plot; ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), plot);

        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int point;
        } presses[] = {
            {Qt::Key_Left, Qt::NoModifier, 4},      {Qt::Key_Left, Qt::ShiftModifier, 0},
            {Qt::Key_Left, Qt::NoModifier, 0},      {Qt::Key_Right, Qt::NoModifier, 1},
            {Qt::Key_Right, Qt::ShiftModifier, 11}, {Qt::Key_End, Qt::NoModifier, 511},
            {Qt::Key_Right, Qt::ShiftModifier, 511}, {Qt::Key_Left, Qt::ShiftModifier, 501},
            {Qt::Key_Home, Qt::NoModifier, 0},
        };
        afm::CAfmDlg clicked(Profile(afmtest::WORKED_EXAMPLE), nullptr);
        clicked.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clicked));
        const afm::CResponsePlot* clickedPlot = afmtest::PlotWidget(clicked);
        for (const auto& press : presses) {
            QTest::keyClick(plot, press.key, press.modifiers);
            QCOMPARE(int{page.Settings().marker}, press.point);
            // The first whole pixel column of the point.
            const int column = (press.point * clickedPlot->width() + afm::PLOT_POINTS - 1) / afm::PLOT_POINTS;
            QTest::mouseClick(afmtest::PlotWidget(clicked), Qt::LeftButton, {}, QPoint(column, 40));
            QCOMPARE(int{clicked.Settings().marker}, press.point);
            QCOMPARE(afmtest::TakeCensus(afmtest::PlotImage(page)).inverted,
                     QList<int>{afmtest::MarkerColumn(page, static_cast<std::uint16_t>(press.point))});
            QCOMPARE(afmtest::PlotImage(page), afmtest::PlotImage(clicked));
            QCOMPARE(Shown(page, 1024), Shown(clicked, 1024));
        }
    }

    // The Menu key in the plot opens the plot's menu, with the sweep's export, at the marker, not where the
    // pointer is.
    void plotMenuOpensFromTheKeyboardAtTheMarker() {
        control::CMeterDlg window(Profile(afmtest::WORKED_EXAMPLE + std::string("Marker=100\n")));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.SelectPage(control::PAGE_AFM);
        auto* page = qobject_cast<afm::CAfmDlg*>(window.PageWidget());
        QVERIFY(page);
        afm::CResponsePlot* plot = afmtest::PlotWidget(*page);
        plot->setFocus();
        QStringList items;
        QPoint shownAt;
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) items.append(action->isSeparator() ? "" : action->text());
            shownAt = menu->pos();
            menu->close();
        });
        const QPoint elsewhere = window.mapToGlobal(QPoint(2, 2));
        QContextMenuEvent event(QContextMenuEvent::Keyboard, plot->mapFromGlobal(elsewhere), elsewhere);
        QApplication::sendEvent(plot, &event);
        QVERIFY2(items.contains("Save Sweep as &CSV..."), qPrintable(items.join('|')));
        const QPoint marker(afm::CPlotFrame(plot->width(), plot->height(), afm::PLOT_FULL_RANGE).DeviceX(100),
                            plot->height() / 2);
        QCOMPARE(shownAt, plot->mapToGlobal(marker));
    }

    // Alt+E opens ENTER's dialog, told in the button's tooltip; the dialog has a title that says what it
    // asks, and each box is labelled by the text before it.
    void enterDialogIsTitledAndLabelled() {
        afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QVERIFY(Find(&page, 1042)->toolTip().endsWith("(Alt+E)"));
        QString title;
        QStringList names;
        QStringList unnamed{"not opened"};
        OnNextModal([&](QWidget* dialog) {
            title = dialog->windowTitle();
            names = {Name(dialog, 1048), Name(dialog, 1049)};
            unnamed = support::UnnamedControls(dialog);
            qobject_cast<QPushButton*>(Find(dialog, 2))->click();
        });
        QTest::keyClick(&page, Qt::Key_E, Qt::AltModifier);
        // A button's shortcut clicks it the way a mouse would, a moment later.
        QTRY_COMPARE(title, QString("Start Frequency"));
        QCOMPARE(names, (QStringList{"Start frequency", "Deviation"}));
        QCOMPARE(unnamed, QStringList());
    }
};

}  // namespace

QTEST_MAIN(AfmAccessTest)
#include "afm_access_test.moc"
