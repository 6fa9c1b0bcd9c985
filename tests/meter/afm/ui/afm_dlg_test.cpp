// The AFM page's controls as the user meets them: where they stand, the readouts, the byte spins, the gain
// track bar, ENTER with its start frequency dialog, and what the page writes back.

// Project
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"
#include "afm/ui/afm_dlg.h"
#include "afm/ui/readout_text.h"
#include "afm/ui/response_plot.h"
#include "common/ui/arrow_spin.h"
#include "meter/afm/ui/afm_page_fixture.h"

// Qt
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

// Standard
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

using afmtest::EventCounter;
using afmtest::FlatBlock;
using afmtest::OnNextModal;

constexpr int READOUT_CELL_HEIGHT = 23;

// Pixels for dialog units: 1.5 across and 1.625 down, rounded to the nearest.
QRect DluRect(int x, int y, int cx, int cy) {
    return {static_cast<int>(std::lround(x * 1.5)), static_cast<int>(std::lround(y * 1.625)),
            static_cast<int>(std::lround(cx * 1.5)), static_cast<int>(std::lround(cy * 1.625))};
}

// The worked example's section with some keys given other values.
std::string WorkedExampleWith(const std::map<std::string, std::string>& changed) {
    std::map<std::string, std::string> keys = {
        {"Generator", "30000000"}, {"RFCLK", "1"},    {"AfmFreq1", "1"}, {"AfmFreq2", "0"},
        {"AfmFreq3", "0"},         {"AfmFreq4", "0"}, {"FreqDev1", "0"}, {"FreqDev2", "1"}, {"FreqDev3", "0"},
    };
    for (const auto& [key, value] : changed) keys[key] = value;
    std::string text = "[Afm]\n";
    for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
    return text;
}

QWidget* Find(const QWidget* parent, int id) { return parent->findChild<QWidget*>(QString::number(id)); }
dialogs::CArrowSpin* Spin(const QWidget* page, int id) { return qobject_cast<dialogs::CArrowSpin*>(Find(page, id)); }
QSlider* TrackBar(const QWidget* page) { return qobject_cast<QSlider*>(Find(page, 1043)); }
afm::CReadoutText* Readout(const QWidget* page, int id) { return qobject_cast<afm::CReadoutText*>(Find(page, id)); }
QLineEdit* Box(const QWidget* dialog, int id) { return qobject_cast<QLineEdit*>(Find(dialog, id)); }
void Press(const QWidget* dialog, int id) { qobject_cast<QPushButton*>(Find(dialog, id))->click(); }

enum class Arrow { Left, Right };
void ClickArrow(dialogs::CArrowSpin* spin, Arrow arrow) {
    const int x = arrow == Arrow::Left ? 3 : spin->width() - 3;
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(x, spin->height() / 2));
}

// The start and step bytes, most significant first, as one list for comparisons.
QList<int> Bytes(const afm::CAfmDlg& page) {
    QList<int> bytes;
    for (const std::uint8_t byte : page.Settings().startBytes) bytes.append(byte);
    for (const std::uint8_t byte : page.Settings().stepBytes) bytes.append(byte);
    return bytes;
}
// The worked example's bytes: start 1, 0, 0, 0 and step 0, 1, 0.
const QList<int> WORKED_BYTES = {1, 0, 0, 0, 0, 1, 0};

QString Expected(const std::string& text) { return QString::fromStdString(text).replace("\r\n", "\n"); }

// The readouts show the model's texts for the page's state now.
bool ReadoutsAreCurrent(const afm::CAfmDlg& page, const afm::CSweepData& data) {
    return Readout(&page, 1024)->Text() == Expected(data.FormatMarkerText(page.Settings())) &&
           Readout(&page, 1044)->Text() == Expected(data.FormatExtremesText(page.Settings()));
}

afm::CSweepData DemoData() {
    afm::CSweepData data;
    data.FillDemoCurve();
    return data;
}

// The rightmost pixel darker than the background in each band of `bandHeight` rows.
QList<int> InkRightEdges(const QImage& image, int bands, int bandHeight) {
    QList<int> edges;
    for (int band = 0; band < bands; ++band) {
        int edge = -1;
        for (int y = band * bandHeight; y < (band + 1) * bandHeight; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) edge = std::max(edge, x);
            }
        }
        edges.append(edge);
    }
    return edges;
}

class AfmDlgTest : public QObject {
    Q_OBJECT

    afmtest::SettingsFile m_file;
    settings::CProfile Profile(const std::string& text) { return m_file.Profile(text); }

private slots:
    void controlsStandWhereTheLayoutPutsThem() {
        afm::CAfmDlg page(Profile(""), nullptr);
        QCOMPARE(page.objectName(), QString("136"));
        QCOMPARE(page.size(), DluRect(0, 0, 526, 366).size());
        struct Place {
            int id, x, y, cx, cy;
        } places[] = {
            {1006, 7, 7, 512, 256},    {1024, 7, 267, 141, 92},  {1043, 153, 268, 25, 91},
            {1017, 191, 289, 54, 14},  {1016, 191, 305, 54, 14}, {1014, 191, 321, 54, 14},
            {1020, 191, 337, 54, 14},  {1013, 265, 290, 54, 18}, {1011, 265, 312, 54, 18},
            {1012, 265, 334, 54, 18},  {1044, 333, 267, 121, 92}, {1042, 460, 267, 59, 35},
        };
        for (const Place& place : places) {
            QWidget* control = Find(&page, place.id);
            QVERIFY2(control, qPrintable(QString::number(place.id)));
            QCOMPARE(control->geometry(), DluRect(place.x, place.y, place.cx, place.cy));
        }
        QVERIFY(qobject_cast<afm::CResponsePlot*>(Find(&page, 1006)));
        QVERIFY(Readout(&page, 1024) && Readout(&page, 1044));
        QCOMPARE(qobject_cast<QPushButton*>(Find(&page, 1042))->text(), QString("ENTER"));

        const std::pair<const char*, QRect> groups[] = {
            {"Start frequency", DluRect(183, 273, 71, 85)}, {"Deviation", DluRect(258, 274, 71, 85)}};
        for (const auto& [title, rect] : groups) {
            const QList<QGroupBox*> boxes = page.findChildren<QGroupBox*>();
            const auto box =
                std::find_if(boxes.begin(), boxes.end(), [&](QGroupBox* b) { return b->title() == title; });
            QVERIFY2(box != boxes.end(), title);
            QCOMPARE((*box)->geometry(), rect);
        }

        // The most significant byte of each word is the top spin of its group; the top bytes stop at 84 and 42.
        const std::pair<int, int> ranges[] = {{1017, 84}, {1016, 255}, {1014, 255}, {1020, 255},
                                              {1013, 42}, {1011, 255}, {1012, 255}};
        for (const auto& [id, maximum] : ranges) {
            QCOMPARE(Spin(&page, id)->Minimum(), 0);
            QCOMPARE(Spin(&page, id)->Maximum(), maximum);
        }
        QSlider* gain = TrackBar(&page);
        QCOMPARE(gain->orientation(), Qt::Vertical);
        QCOMPARE(gain->tickPosition(), QSlider::TicksLeft);
        QCOMPARE(gain->minimum(), 0);
        QCOMPARE(gain->maximum(), 49);
    }

    // The readouts of the start-up curve with the worked example's sweep, line by line with the formats'
    // trailing spaces, in bold "Courier New" with a 23-pixel cell. They are filled before the page is first
    // painted, so that no paint changes a text.
    void readoutsShowTheWorkedExampleInTheirFont() {
        afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
        const QStringList left = {"F - 703125 Hz", "L - 2.502444 V ", "Start:703125 Hz",
                                  "End:708607 Hz", "Delta:5482 Hz",   "Gain - 1.0   "};
        const QStringList right = {"Max:4.877810 V", "F:703210 Hz", "Min:0.122190 V", "F:704923 Hz"};
        QCOMPARE(Readout(&page, 1024)->Text().split('\n'), left);
        QCOMPARE(Readout(&page, 1044)->Text().split('\n'), right);
        for (const int id : {1024, 1044}) {
            const QFont font = Readout(&page, id)->font();
            QCOMPARE(QFontMetrics(font).height(), READOUT_CELL_HEIGHT);
            QVERIFY(QFontInfo(font).bold());
            QCOMPARE(QFontInfo(font).family(), QString("Liberation Mono"));
        }
    }

    // The start-up curve and its believable readouts never pass for a sweep: until a block of this run of the
    // link has come, and whenever the link is idle or lost, the readouts are greyed and the plot says what
    // the curve is and what to press. The curve and the readouts themselves stay as they are.
    void curveThatIsNotLiveIsMarked() {
        using pages::Measuring;
        afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
        page.show();
        const QString demoReadout = Readout(&page, 1044)->Text();
        const auto block = FlatBlock(512);
        struct Step {
            const char* what;
            std::function<void()> action;
            QString notice;
        };
        const Step steps[] = {
            {"made", [] {}, "Demo curve, not measured. Press Connect to start."},
            {"chosen after Connect", [&] { page.ShowMeasuring(Measuring::Idle); },
             "Demo curve, not measured: the link is up. Press Connect to measure."},
            {"cycle running", [&] { page.ShowMeasuring(Measuring::Running); }, "Demo curve: waiting for the first sweep..."},
            {"link lost before a block", [&] { page.ShowMeasuring(Measuring::Lost); },
             "Demo curve, not measured: the link is lost. Press Connect to try again."},
            {"connected again", [&] { page.ShowMeasuring(Measuring::Running); }, "Demo curve: waiting for the first sweep..."},
            {"block", [&] { page.Model().StoreBlock(block); page.DrawResponse(); }, ""},
            {"link lost", [&] { page.ShowMeasuring(Measuring::Lost); },
             "Link lost: the last sweep before it. Press Connect to measure again."},
            {"connected again", [&] { page.ShowMeasuring(Measuring::Running); }, "Waiting for the first sweep..."},
            {"idle", [&] { page.ShowMeasuring(Measuring::Stopped); }, "Not measuring. Press Connect to start."},
            {"link up and idle", [&] { page.ShowMeasuring(Measuring::Idle); },
             "Link up, idle. Press Connect to measure."},
        };
        auto* notice = page.findChild<QLabel*>("readingNotice");
        for (const Step& step : steps) {
            step.action();
            QCOMPARE(page.NoticeText(), step.notice);
            QCOMPARE(notice->text(), step.notice);
            QCOMPARE(notice->isVisible(), !step.notice.isEmpty());
            for (const int id : {1024, 1044}) QCOMPARE(Readout(&page, id)->isEnabled(), step.notice.isEmpty());
            if (std::string(step.what) == "made") QCOMPARE(Readout(&page, 1044)->Text(), demoReadout);
        }
        // The notice lies over the plot and leaves the pointer to it.
        QVERIFY(page.Plot().geometry().contains(notice->geometry()));
        QVERIFY(notice->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // Without the generator's clock every frequency reads 0 Hz: the plot says what is missing and in which
    // file, before Connect and over a live sweep alike, whose levels stay live.
    void missingGeneratorClockIsToldWithTheFile() {
        using pages::Measuring;
        const settings::CProfile profile = Profile("[Afm]\nAfmFreq1=1\nFreqDev2=1\n");
        const QString file = QString::fromStdString(profile.File().string());
        const QString missing = "The generator's clock is not known: set \"Generator\" in section [Afm] of " + file +
                                ". Until then every frequency reads 0 Hz.";
        const struct Step {
            const char* settings;
            bool block;  // a sweep of this run of the link has come
            QString notice;
            bool live;
        } steps[] = {
            {"[Afm]\nAfmFreq1=1\nFreqDev2=1\n", false, "Demo curve, not measured. Press Connect to start.\n" + missing, false},
            {"[Afm]\nAfmFreq1=1\nFreqDev2=1\n", true, missing, true},
            {"[Afm]\nGenerator=900000000\nRFCLK=1\n", true,
             "The generator's clock is too high: with \"RFCLK\" on, \"Generator\" can be at most 715827882 Hz. Until "
             "then every frequency reads 0 Hz.", true},
            {afmtest::WORKED_EXAMPLE, true, "", true},
        };
        for (const Step& step : steps) {
            afm::CAfmDlg page(Profile(step.settings), nullptr);
            page.show();
            if (step.block) {
                page.ShowMeasuring(Measuring::Running);
                page.Model().StoreBlock(FlatBlock(512));
                page.DrawResponse();
            }
            auto* notice = page.findChild<QLabel*>("readingNotice");
            QCOMPARE(page.NoticeText(), step.notice);
            QCOMPARE(notice->text(), step.notice);
            QCOMPARE(notice->isVisible(), !step.notice.isEmpty());
            QVERIFY(page.Plot().geometry().contains(notice->geometry()));
            for (const int id : {1024, 1044}) QCOMPARE(Readout(&page, id)->isEnabled(), step.live);
        }
    }

    // Lines are aligned on the right edge with their trailing spaces: a line ending in spaces stands in by
    // their width.
    void readoutLinesKeepTheirTrailingSpaces() {
        afm::CReadoutText readout(nullptr);
        QFont font("Liberation Mono");
        font.setPixelSize(20);
        readout.setFont(font);
        readout.resize(200, 100);
        readout.SetText("0\r\n0 \r\n0   ");
        QCOMPARE(readout.Text(), QString("0\n0 \n0   "));
        const QFontMetrics metrics(font);
        const int space = metrics.horizontalAdvance(' ');
        const QList<int> edges = InkRightEdges(readout.grab().toImage(), 3, metrics.lineSpacing());
        QVERIFY(edges[0] > 150);
        QCOMPARE(edges, (QList<int>{edges[0], edges[0] - space, edges[0] - 3 * space}));
    }

    // One click or one arrow key moves one byte by one; a spin stops at the ends of its range, without
    // wrapping and without carrying into the next byte. The readouts follow at once.
    void spinsStepTheirByteAndStopAtTheEnds() {
        struct SpinCase {
            const char* key;
            const char* stored;
            int id;
            int index;  // in the start bytes, then the step bytes
            Qt::Key press;  // Qt::Key_unknown for a click on the arrow
            Arrow arrow;
            int times;
            int expected;
        } cases[] = {
            {"AfmFreq4", "255", 1020, 3, Qt::Key_unknown, Arrow::Right, 1, 255},
            {"AfmFreq4", "255", 1020, 3, Qt::Key_Left, Arrow::Left, 1, 254},
            {"AfmFreq3", "0", 1014, 2, Qt::Key_unknown, Arrow::Left, 2, 0},
            {"AfmFreq2", "0", 1016, 1, Qt::Key_Right, Arrow::Right, 3, 3},
            {"AfmFreq1", "83", 1017, 0, Qt::Key_unknown, Arrow::Right, 3, 84},
            {"FreqDev1", "42", 1013, 4, Qt::Key_Right, Arrow::Right, 1, 42},
            {"FreqDev1", "1", 1013, 4, Qt::Key_unknown, Arrow::Left, 1, 0},
            {"FreqDev2", "7", 1011, 5, Qt::Key_unknown, Arrow::Right, 3, 10},
            {"FreqDev3", "255", 1012, 6, Qt::Key_Left, Arrow::Left, 2, 253},
        };
        const afm::CSweepData demo = DemoData();
        for (const SpinCase& c : cases) {
            afm::CAfmDlg page(Profile(WorkedExampleWith({{c.key, c.stored}})), nullptr);
            page.show();
            QVERIFY(QTest::qWaitForWindowActive(&page));
            dialogs::CArrowSpin* spin = Spin(&page, c.id);
            QList<int> expected = Bytes(page);
            expected[c.index] = c.expected;
            for (int i = 0; i < c.times; ++i) {
                if (c.press == Qt::Key_unknown) {
                    ClickArrow(spin, c.arrow);
                } else {
                    spin->setFocus();
                    QCOMPARE(QApplication::focusWidget(), spin);
                    QTest::keyClick(QApplication::focusWidget(), c.press);
                }
            }
            QCOMPARE(Bytes(page), expected);
            QCOMPARE(spin->Position(), c.expected);
            QVERIFY2(ReadoutsAreCurrent(page, demo), c.key);
        }
    }

    // A held arrow repeats its step; once it is released the spin neither steps nor wakes up any more.
    void heldArrowRepeatsUntilReleased() {
        afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
        page.show();
        dialogs::CArrowSpin* spin = Spin(&page, 1016);
        QTest::mousePress(spin, Qt::LeftButton, {}, QPoint(spin->width() - 3, spin->height() / 2));
        QTRY_VERIFY(page.Settings().startBytes[1] >= 3);
        QTest::mouseRelease(spin, Qt::LeftButton, {}, QPoint(spin->width() - 3, spin->height() / 2));
        const int released = page.Settings().startBytes[1];
        EventCounter timers(QEvent::Timer);
        spin->installEventFilter(&timers);
        QTest::qWait(300);
        QCOMPARE(int{page.Settings().startBytes[1]}, released);
        QCOMPARE(timers.count, 0);
    }

    // A byte beyond its spin's range, from the settings file or from the start frequency dialog, keeps its
    // value and goes out with the sweep; its spin stands at the end of the range, and the byte takes the
    // spin's position once the spin moves. A step against that end moves nothing.
    void byteBeyondItsSpinRangeKeepsItsValueUntilTheSpinMoves() {
        {
            afm::CAfmDlg page(Profile(WorkedExampleWith({{"AfmFreq1", "100"}, {"FreqDev1", "50"}})), nullptr);
            page.show();
            QCOMPARE(Spin(&page, 1017)->Position(), 84);
            QCOMPARE(Spin(&page, 1013)->Position(), 42);
            QCOMPARE(page.Model().SweepParameterBytes()[3], std::uint8_t{100});
            ClickArrow(Spin(&page, 1017), Arrow::Right);
            QCOMPARE(int{page.Settings().startBytes[0]}, 100);
            ClickArrow(Spin(&page, 1017), Arrow::Left);
            QCOMPARE(int{page.Settings().startBytes[0]}, 83);
            QCOMPARE(int{page.Settings().stepBytes[0]}, 50);
        }
        {
            // 100 MHz of a 180 MHz clock is start word 2386092942: first byte 142.
            afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
            page.show();
            OnNextModal([](QWidget* dialog) {
                Box(dialog, 1048)->setText("100000000");
                Press(dialog, 1);
            });
            Press(&page, 1042);
            QCOMPARE(int{page.Settings().startBytes[0]}, 142);
            QCOMPARE(Spin(&page, 1017)->Position(), 84);
            ClickArrow(Spin(&page, 1017), Arrow::Left);
            QCOMPARE(int{page.Settings().startBytes[0]}, 83);
        }
    }

    void trackBarStartsAtTheStoredGain() {
        const std::pair<const char*, int> cases[] = {
            {"Gain=2.5\n", 25}, {"", 40},           {"Gain=5.0\n", 0},
            {"Gain=0.1\n", 49}, {"Gain=0.3\n", 47}, {"Gain=1.05\n", 40},
        };
        for (const auto& [gain, position] : cases) {
            afm::CAfmDlg page(Profile(std::string(afmtest::WORKED_EXAMPLE) + gain), nullptr);
            QCOMPARE(TrackBar(&page)->value(), position);
        }
    }

    // Position p stands for gain (50 - p) / 10; the keys move it as on any desktop slider, the thumb going up
    // with Up and PageUp. Each move redraws the plot at the new gain and the readout shows it.
    void trackBarKeysSetTheGainAndRedraw() {
        afm::CAfmDlg page(Profile(std::string(afmtest::WORKED_EXAMPLE) + "Gain=2.5\n"), nullptr);
        QSlider* gain = TrackBar(&page);
        struct Move {
            Qt::Key key;
            int position;
            double gain;
            int yRange;  // 1024 / gain, truncated
        } moves[] = {
            {Qt::Key_Up, 24, 2.6, 393},     {Qt::Key_Down, 25, 2.5, 409},     {Qt::Key_PageUp, 15, 3.5, 292},
            {Qt::Key_PageDown, 25, 2.5, 409}, {Qt::Key_Home, 0, 5.0, 204},   {Qt::Key_End, 49, 0.1, 10240},
        };
        const afm::CSweepData demo = DemoData();
        for (const Move& move : moves) {
            QTest::keyClick(gain, move.key);
            QCOMPARE(gain->value(), move.position);
            QCOMPARE(page.Settings().gain, move.gain);
            QCOMPARE(afmtest::Picture(page).YRange(), move.yRange);
            QVERIFY(ReadoutsAreCurrent(page, demo));
        }
    }

    // The dialog shows the sweep's start and width; leaving it without OK changes nothing and redraws
    // nothing: the plot still shows the curve drawn before, not the block stored since.
    void enterThenCancelChangesNothing() {
        const std::function<void(QWidget*)> leaves[] = {
            [](QWidget* dialog) { Press(dialog, 2); },
            [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); },
            [](QWidget* dialog) { dialog->close(); },
        };
        for (const auto& leave : leaves) {
            afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
            page.DrawResponse();
            const QImage before = afmtest::PlotImage(page);
            const afmtest::Block block = FlatBlock(300);
            page.Model().StoreBlock(block);
            QStringList shown;
            OnNextModal([&](QWidget* dialog) {
                shown = {dialog->windowTitle(), Box(dialog, 1048)->text(), Box(dialog, 1049)->text()};
                Box(dialog, 1048)->setText("1000");
                leave(dialog);
            });
            Press(&page, 1042);
            QCOMPARE(shown, (QStringList{"Start Frequency", "703125", "5482"}));
            QCOMPARE(Bytes(page), WORKED_BYTES);
            QCOMPARE(afmtest::PlotImage(page), before);
        }
    }

    // OK without editing: the start comes back as it was, the step one narrower (both conversions cut), so
    // "FreqDev2" drops from 1 to 0 and "FreqDev3" becomes 255. Spins and plot follow.
    void enterThenOkTakesTheShownFrequenciesBack() {
        afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
        page.DrawResponse();
        const afmtest::Block block = FlatBlock(300);
        page.Model().StoreBlock(block);
        OnNextModal([](QWidget* dialog) { Press(dialog, 1); });
        Press(&page, 1042);
        QCOMPARE(Bytes(page), (QList<int>{1, 0, 0, 0, 0, 0, 255}));
        QCOMPARE(page.Settings().StartWord(), 16'777'216u);
        QCOMPARE(Spin(&page, 1011)->Position(), 0);
        QCOMPARE(Spin(&page, 1012)->Position(), 255);
        afm::CSweepData stored;
        stored.StoreBlock(block);
        QVERIFY(ReadoutsAreCurrent(page, stored));
        QCOMPARE(afmtest::Picture(page).ShownCurve()[0], std::uint16_t{300});
    }

    void startFrequencyDialogStandsWhereItsLayoutPutsIt() {
        afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
        QSize size;
        QList<QRect> places;
        QList<bool> rightAligned;
        bool okIsDefault = false;
        OnNextModal([&](QWidget* dialog) {
            size = dialog->size();
            for (const int id : {1048, 1049, 1, 2}) places.append(Find(dialog, id)->geometry());
            for (const int id : {1048, 1049}) rightAligned.append((Box(dialog, id)->alignment() & Qt::AlignRight) != 0);
            okIsDefault = qobject_cast<QPushButton*>(Find(dialog, 1))->isDefault();
            Press(dialog, 2);
        });
        Press(&page, 1042);
        QCOMPARE(size, DluRect(0, 0, 146, 74).size());
        QCOMPARE(places, (QList<QRect>{DluRect(62, 7, 64, 14), DluRect(62, 25, 64, 14), DluRect(7, 53, 50, 14),
                                       DluRect(89, 53, 50, 14)}));
        QCOMPARE(rightAligned, (QList<bool>{true, true}));
        QVERIFY(okIsDefault);
    }

    // What is typed is what is used: each box takes a frequency as digits or with its unit, refuses with a
    // beep a character that no frequency holds, and on OK sweeps from the frequency typed or says why not.
    // A number beyond what the generator reaches is told against the generator's own limit.
    void typedFrequencyIsTheOneUsed() {
        const QString notAFrequency("Please enter a positive integer.\nA frequency may also have a unit: 455k, "
                                    "10.7M or 455 kHz.");
        const afm::CSweepSettings example = [] {
            afm::CSweepSettings settings;
            settings.referenceClockHz = 30'000'000;
            settings.multiplierFlag = 1;
            return settings;
        }();
        const QString deviationLimit = QString("The end frequency must be below 180000000 Hz: from this start the "
                                               "deviation can be at most %1 Hz.")
                                           .arg(*example.LargestDeviationFromHz(703'125));
        const struct Case {
            int box;
            const char* keys;
            const char* shown;   // the box's text after the keys
            int refused;         // keys refused with a beep
            std::uint32_t hz;    // the frequency swept from (start) or over (deviation) on OK; 0: refused
            QString message;     // why OK was refused
        } cases[] = {
            {1048, "500000.7", "500000.7", 0, 500'001, {}},
            {1048, "455k", "455k", 0, 455'000, {}},
            {1048, "455 kHz", "455 kHz", 0, 455'000, {}},
            {1048, "10.7M", "10.7M", 0, 10'700'000, {}},
            {1048, "1,5", "15", 1, 15, {}},
            {1049, "12a-3 4.5", "123 4.5", 2, 0, notAFrequency},
            {1048, "1.2.3", "1.2.3", 0, 0, notAFrequency},
            {1048, "10 kH", "10 kH", 0, 0, notAFrequency},
            {1048, "4294967296", "4294967296", 0, 0, "The start frequency must be below 180000000 Hz."},
            {1048, "180M", "180M", 0, 0, "The start frequency must be below 180000000 Hz."},
            {1049, "99999999999999999999", "99999999999999999999", 0, 0, deviationLimit},
            {1049, "5G", "5", 1, 5, {}},
        };
        for (const Case& c : cases) {
            afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
            QString shown;
            int refused = 0;
            QString message;
            bool stillOpen = false;
            OnNextModal([&](QWidget* dialog) {
                QLineEdit* box = Box(dialog, c.box);
                QSignalSpy rejections(box, &QLineEdit::inputRejected);
                box->setFocus();
                box->selectAll();
                QTest::keyClick(box, Qt::Key_Backspace);
                QTest::keyClicks(box, c.keys);
                shown = box->text();
                refused = static_cast<int>(rejections.count());
                if (!c.message.isEmpty()) {
                    OnNextModal([&](QWidget* messageBox) {
                        message = qobject_cast<QMessageBox*>(messageBox)->text();
                        messageBox->close();
                    });
                }
                QTest::keyClick(box, Qt::Key_Return);
                stillOpen = dialog->isVisible();
                if (stillOpen) Press(dialog, 2);
            });
            Press(&page, 1042);
            QCOMPARE(shown, QString(c.shown));
            QCOMPARE(refused, c.refused);
            QCOMPARE(message, c.message);
            QCOMPARE(stillOpen, !c.message.isEmpty());
            afm::CSweepSettings expected = page.Settings();
            if (c.hz != 0) {
                // The words of the frequency typed, by the settings' own conversion; the other box as shown.
                expected = afm::CSweepSettings::Load(Profile(afmtest::WORKED_EXAMPLE));
                QVERIFY(!expected.SetFromHz(c.box == 1048 ? c.hz : 703'125, c.box == 1049 ? c.hz : 5'482));
            } else {
                QCOMPARE(Bytes(page), WORKED_BYTES);
            }
            QCOMPARE(page.Settings().StartWord(), expected.StartWord());
            QCOMPARE(page.Settings().StepWord(), expected.StepWord());
        }
    }

    // A box that does not read as a frequency the generator reaches: the message, the focus back in that
    // box, and the dialog stays open.
    void boxThatIsNoNumberIsAskedForAgain() {
        const QString notANumber("Please enter a positive integer.");
        const std::tuple<int, const char*, QString> cases[] = {
            {1048, "", notANumber},
            {1049, "", notANumber},
            {1048, "4294967296", "The start frequency must be below 180000000 Hz."},
        };
        for (const auto& [id, text, expected] : cases) {
            afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
            QString message;
            bool stillOpen = false;
            bool focusInTheBox = false;
            OnNextModal([&, id = id, text = text](QWidget* dialog) {
                Box(dialog, id)->setText(text);
                OnNextModal([&](QWidget* messageBox) {
                    message = qobject_cast<QMessageBox*>(messageBox)->text();
                    messageBox->close();
                });
                Press(dialog, 1);
                stillOpen = dialog->isVisible();
                focusInTheBox = dialog->focusWidget() == Box(dialog, id);
                Press(dialog, 2);
            });
            Press(&page, 1042);
            QCOMPARE(message, expected);
            QVERIFY(stillOpen);
            QVERIFY(focusInTheBox);
            QCOMPARE(Bytes(page), WORKED_BYTES);
        }
    }

    // Frequencies that the sweep cannot take are refused with the model's message; the dialog stays open
    // with the values for the user to correct, and takes them once they are right.
    void refusedFrequenciesKeepTheDialogOpen() {
        struct Refusal {
            std::string settings;
            const char* start;
            const char* deviation;
        } cases[] = {
            {afmtest::WORKED_EXAMPLE, "200000000", "5482"},
            {afmtest::WORKED_EXAMPLE, "703125", "4294967295"},
            {afmtest::WORKED_EXAMPLE, "179999999", "5440"},  // the end would wrap past the clock
            {WorkedExampleWith({{"Generator", "0"}}), "703125", "5482"},
        };
        for (const Refusal& c : cases) {
            afm::CAfmDlg page(Profile(c.settings), nullptr);
            afm::CSweepSettings copy = page.Settings();
            const std::optional<std::string> refusal =
                copy.SetFromHz(static_cast<std::uint32_t>(std::stoul(c.start)),
                               static_cast<std::uint32_t>(std::stoul(c.deviation)));
            QVERIFY(refusal);
            QString message;
            QStringList kept;
            OnNextModal([&](QWidget* dialog) {
                Box(dialog, 1048)->setText(c.start);
                Box(dialog, 1049)->setText(c.deviation);
                OnNextModal([&](QWidget* messageBox) {
                    message = qobject_cast<QMessageBox*>(messageBox)->text();
                    messageBox->close();
                });
                Press(dialog, 1);
                if (dialog->isVisible()) kept = {Box(dialog, 1048)->text(), Box(dialog, 1049)->text()};
                Press(dialog, 2);
            });
            Press(&page, 1042);
            QCOMPARE(message, QString::fromStdString(*refusal));
            QCOMPARE(kept, (QStringList{c.start, c.deviation}));
            QCOMPARE(Bytes(page), WORKED_BYTES);
        }

        afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr);
        OnNextModal([](QWidget* dialog) {
            Box(dialog, 1048)->setText("200000000");
            OnNextModal([](QWidget* messageBox) { messageBox->close(); });
            Press(dialog, 1);
            Box(dialog, 1048)->setText("703125");
            Press(dialog, 1);
        });
        Press(&page, 1042);
        QCOMPARE(Bytes(page), (QList<int>{1, 0, 0, 0, 0, 0, 255}));
    }

    // What the page writes back when the main window closes it: the bytes, the gain and the marker.
    void saveWritesTheSweepTheGainAndTheMarker() {
        const settings::CProfile profile = Profile(afmtest::WORKED_EXAMPLE);
        afm::CAfmDlg page(profile, nullptr);
        page.show();
        ClickArrow(Spin(&page, 1020), Arrow::Right);
        ClickArrow(Spin(&page, 1013), Arrow::Right);
        QTest::keyClick(TrackBar(&page), Qt::Key_Home);
        QTest::mouseClick(afmtest::PlotWidget(page), Qt::LeftButton, {}, QPoint(afmtest::PLOT_WIDTH / 2, 40));
        QCOMPARE(profile.GetInt("Afm", "AfmFreq4", -1), 0);
        page.SaveSettings();
        const std::pair<const char*, const char*> written[] = {
            {"AfmFreq1", "1"}, {"AfmFreq4", "1"}, {"FreqDev1", "1"}, {"FreqDev2", "1"},
            {"Gain", "5.000000"}, {"Marker", "256"}, {"Generator", "30000000"},
        };
        for (const auto& [key, value] : written) QCOMPARE(profile.GetString("Afm", key, ""), std::string(value));
    }

    // The sweep model outlives the page that shows it. A page that goes is told nothing more; a page made
    // anew on the same model starts as a fresh page does, from the settings file and the start-up curve,
    // and shows the blocks that come from then on.
    void pageMadeAnewOnTheModelStartsAgain() {
        session::CSweepModel model;
        const afm::CSweepData flat = [] {
            afm::CSweepData data;
            data.StoreBlock(FlatBlock(700));
            return data;
        }();
        {
            afm::CAfmDlg page(Profile(afmtest::WORKED_EXAMPLE), nullptr, &model);
            model.StoreBlock(FlatBlock(300));
            model.DrawResponse();
            QVERIFY(model.HasBlock());
        }
        model.StoreBlock(FlatBlock(700));
        model.DrawResponse();

        afm::CAfmDlg page(Profile(WorkedExampleWith({{"AfmFreq4", "9"}})), nullptr, &model);
        QCOMPARE(Bytes(page), (QList<int>{1, 0, 0, 9, 0, 1, 0}));
        QCOMPARE(model.SweepParameterBytes(), page.Settings().SweepParameterBytes());
        QVERIFY(!model.HasBlock());
        QVERIFY(ReadoutsAreCurrent(page, DemoData()));
        QVERIFY(page.NoticeText().startsWith("Demo curve"));
        model.StoreBlock(FlatBlock(700));
        model.DrawResponse();
        QVERIFY(ReadoutsAreCurrent(page, flat));
    }

    void failedSaveIsShown() {
        afm::CAfmDlg page(settings::CProfile(std::filesystem::path("/nonexistent-folder/meter.ini")), nullptr);
        QString caption;
        QString message;
        OnNextModal([&](QWidget* box) {
            caption = box->windowTitle();
            message = qobject_cast<QMessageBox*>(box)->text();
            box->close();
        });
        page.SaveSettings();
        QCOMPARE(caption, QString("Error"));
        QVERIFY2(message.contains(QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message())),
                 qPrintable(message));
        QVERIFY2(message.contains("/nonexistent-folder/meter.ini"), qPrintable(message));
    }
};

}  // namespace

QTEST_MAIN(AfmDlgTest)
#include "afm_dlg_test.moc"
