// The sweep analysis window as the user meets it beside the AFM page: the table following the sweeps, a
// reference drawn at its own frequencies, averaging, the sweep's edges typed with units, the window's place
// kept, the reference and averaging outliving the window and the page, and every control named.

// Project
#include "afm/analysis_state.h"
#include "afm/frequency_text.h"
#include "afm/sweep_analysis.h"
#include "afm/sweep_csv.h"
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"
#include "afm/sweep_trace.h"
#include "afm/ui/afm_dlg.h"
#include "afm/ui/analysis_dlg.h"
#include "afm/ui/analysis_plot.h"
#include "common/atomic_file.h"
#include "meter/afm/ui/afm_page_fixture.h"
#include "support/ui/accessibility.h"

// Qt
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

// Standard
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using afmtest::Block;

// A resonance of `peak` samples at point `centre`, `halfWidth` points from the centre to each -3 dB edge.
Block ResonanceBlock(double centre, double halfWidth, double peak) {
    Block block{};
    for (std::size_t point = 0; point < afm::CSweepData::POINTS; ++point) {
        const double offset = (static_cast<double>(point) - centre) / halfWidth;
        const auto sample = static_cast<std::uint16_t>(std::lround(peak / std::sqrt(1 + offset * offset)));
        block[2 * point] = static_cast<std::uint8_t>(sample);
        block[2 * point + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
    return block;
}

afm::CSweepData DataOf(const Block& block) {
    afm::CSweepData data;
    data.StoreBlock(block);
    return data;
}

template <typename Control>
Control* Child(const QWidget* window, const char* name) {
    auto* control = window->findChild<Control*>(QString::fromLatin1(name));
    if (!control) qFatal("no control %s", name);
    return control;
}

// The value that the table shows for the row labelled `label`; empty when it has no such row.
QString TableValue(const afm::CAnalysisDlg& window, const QString& label) {
    const auto* table = Child<QTreeWidget>(&window, "analysisTable");
    for (int row = 0; row < table->topLevelItemCount(); ++row)
        if (table->topLevelItem(row)->text(0) == label) return table->topLevelItem(row)->text(1);
    return {};
}

// The table's value for `quantity` as the analysis of `data` under `settings` gives it.
QString ExpectedValue(const afm::CSweepData& data, const afm::CSweepSettings& settings, const std::string& quantity) {
    const afm::SweepTrace trace = afm::TraceOf(data, settings);
    for (const afm::AnalysisRow& row : afm::AnalysisRows(afm::AnalyseSweep(trace.volts, trace.hz, {})))
        if (row.quantity == quantity) return QString::fromStdString(row.value);
    return {};
}

// Whether a pixel of about `colour` lies within `radius` pixels of `centre` in `image`. The curves are drawn
// antialiased on white, so a thin line that falls between pixels covers none of them whole: a pixel at least
// three quarters covered by the colour counts.
bool ColourNear(const QImage& image, QPoint centre, QRgb colour, int radius) {
    const auto near = [](int a, int b) { return std::abs(a - b) <= 40; };
    const auto over = [](int channel, double cover) {
        return static_cast<int>(std::lround(cover * channel + (1 - cover) * 255));
    };
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y) {
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            if (!image.rect().contains(x, y)) continue;
            const QRgb pixel = image.pixel(x, y);
            for (const double cover : {1.0, 0.875, 0.75}) {
                if (near(qRed(pixel), over(qRed(colour), cover)) && near(qGreen(pixel), over(qGreen(colour), cover)) &&
                    near(qBlue(pixel), over(qBlue(colour), cover)))
                    return true;
            }
        }
    }
    return false;
}

class AnalysisDlgTest : public QObject {
    Q_OBJECT

    afmtest::SettingsFile m_file;
    settings::CProfile Profile() { return m_file.Profile(afmtest::WORKED_EXAMPLE); }

    // Opens the page's analysis window and waits until it shows.
    static afm::CAnalysisDlg* Open(afm::CAfmDlg& page) {
        page.OnAnalysis();
        afm::CAnalysisDlg* window = page.AnalysisWindow();
        if (window && !QTest::qWaitForWindowExposed(window)) return nullptr;
        return window;
    }

private slots:
    // Each block reaches the table by the next frame. While the window is closed nothing is taken; it
    // opens again on the page's last sweep.
    void tableFollowsEachBlock() {
        session::CSweepModel model;
        afm::CAfmDlg page(Profile(), nullptr, &model);
        afm::CAnalysisDlg* window = Open(page);
        QVERIFY(window);
        for (const double centre : {100.0, 300.0}) {
            const Block block = ResonanceBlock(centre, 12, 900);
            page.Model().StoreBlock(block);
            const QString peak = ExpectedValue(DataOf(block), page.Settings(), "peak_hz");
            const QString width = ExpectedValue(DataOf(block), page.Settings(), "bandwidth_3db_hz");
            QTRY_COMPARE(TableValue(*window, "Peak frequency (middle of the top)"), peak);
            QCOMPARE(TableValue(*window, "-3 dB bandwidth"), width);
        }
        window->close();
        const Block unseen = ResonanceBlock(50, 12, 900);
        page.Model().StoreBlock(unseen);
        QCOMPARE(model.Analysis().LastData().RawSample(300), DataOf(ResonanceBlock(300, 12, 900)).RawSample(300));
        QVERIFY(Open(page));
        QTRY_COMPARE(TableValue(*window, "Peak frequency (middle of the top)"),
                     ExpectedValue(DataOf(unseen), page.Settings(), "peak_hz"));
    }

    // A sweep that reaches full scale brings the notice above the table and the row's "yes"; the next sweep
    // below it takes both away.
    void clippedSweepIsToldAboveTheTable() {
        afm::CAfmDlg page(Profile(), nullptr);
        afm::CAnalysisDlg* window = Open(page);
        QVERIFY(window);
        const auto* notice = Child<QLabel>(window, "clippedNotice");
        for (const double peak : {1023.0, 1022.0, 1023.0}) {
            page.Model().StoreBlock(ResonanceBlock(200, 12, peak));
            const bool clipped = peak == 1023.0;
            QTRY_COMPARE(TableValue(*window, "Clipped at full scale (1023)"), clipped ? "yes" : "no");
            QCOMPARE(notice->isVisible(), clipped);
        }
        QVERIFY(notice->text().contains(QStringLiteral("lower the level")));
        window->close();
    }

    // A reference loaded from a sweep over other frequencies is drawn at those, the axis spanning both; the
    // difference is taken only where the two sweeps overlap.
    void referenceIsDrawnAtItsOwnFrequencies() {
        afm::CAfmDlg page(Profile(), nullptr);
        afm::CAnalysisDlg* window = Open(page);
        QVERIFY(window);
        page.Model().StoreBlock(ResonanceBlock(256, 20, 900));
        // The reference from 65536 below the page's start word: it begins below the live sweep and ends
        // inside it.
        afm::CSweepSettings other = page.Settings();
        other.startBytes = {0, 255, 0, 0};
        const afm::SweepTrace live = afm::TraceOf(DataOf(ResonanceBlock(256, 20, 900)), page.Settings());
        const afm::SweepTrace reference = afm::TraceOf(DataOf(ResonanceBlock(400, 30, 700)), other);
        QVERIFY(reference.hz.front() < live.hz.front() && reference.hz.back() > live.hz.front());
        QVERIFY(reference.hz.back() < live.hz.back());
        const QString file = QString::fromStdString((m_file.Folder().Path() / "reference.csv").string());
        QVERIFY(!fileio::WriteFileAtomically(file.toStdString(),
                                             afm::FormatSweepCsv(DataOf(ResonanceBlock(400, 30, 700)), other)));
        window->SetFileChooser([&](const QString&, const QString&, bool) { return file; });
        Child<QPushButton>(window, "loadReference")->click();
        window->ShowState();

        const afm::CAnalysisPlot& plot = window->Plot();
        QCOMPARE(plot.Curves().reference.hz, reference.hz);
        const afm::CAnalysisFrame frame = plot.Frame();
        QCOMPARE(frame.Hz().low, reference.hz.front());
        QCOMPARE(frame.Hz().high, live.hz.back());
        // The reference's peak (point 400) stands where its frequency is on the axis, not where the live
        // sweep's point 400 is.
        const double peakLevel = plot.Curves().reference.level[400];
        const QPoint atOwn(static_cast<int>(std::lround(frame.X(reference.hz[400]))),
                           static_cast<int>(std::lround(frame.Y(peakLevel))));
        QVERIFY(std::abs(frame.X(reference.hz[400]) - frame.X(live.hz[400])) > 50);
        QVERIFY(ColourNear(const_cast<afm::CAnalysisPlot&>(plot).Image(), atOwn, afm::ANALYSIS_REFERENCE, 2));

        Child<QCheckBox>(window, "showDifference")->setChecked(true);
        const std::optional<afm::PlotCurve>& difference = window->Plot().Curves().difference;
        QVERIFY(difference);
        std::vector<double> overlap;
        for (const double hz : reference.hz)
            if (hz >= live.hz.front()) overlap.push_back(hz);
        QCOMPARE(difference->hz, overlap);
    }

    // Averaging of 4 shows the mean of the last 4 blocks, point by point.
    void averagingOfFourIsTheMeanOfFourBlocks() {
        afm::CAfmDlg page(Profile(), nullptr);
        afm::CAnalysisDlg* window = Open(page);
        QVERIFY(window);
        Child<QComboBox>(window, "levelScale")->setCurrentIndex(1);  // volts
        Child<QComboBox>(window, "holdMode")->setCurrentIndex(static_cast<int>(afm::HoldMode::Average));
        Child<QSpinBox>(window, "holdCount")->setValue(4);
        const std::vector<Block> blocks = {ResonanceBlock(200, 10, 1000), ResonanceBlock(220, 15, 800),
                                           ResonanceBlock(240, 20, 600), ResonanceBlock(260, 25, 400),
                                           ResonanceBlock(280, 30, 200)};
        for (const Block& block : blocks) page.Model().StoreBlock(block);
        window->ShowState();
        const std::vector<double>& shown = window->Plot().Curves().live.level;
        QCOMPARE(shown.size(), afm::CSweepData::POINTS);
        for (std::size_t point = 0; point < afm::CSweepData::POINTS; ++point) {
            double sum = 0;
            for (std::size_t i = 1; i < blocks.size(); ++i) sum += DataOf(blocks[i]).SampleVolts(DataOf(blocks[i]).RawSample(point));
            QVERIFY2(std::abs(shown[point] - sum / 4) < 1e-9, qPrintable(QString("point %1").arg(point)));
        }
    }

    // Start and stop typed with units set the page's start and step words as the frequency entry sets them,
    // and the window says what the sweep became.
    void typedEdgesSetThePageSweep() {
        afm::CAfmDlg page(Profile(), nullptr);
        afm::CAnalysisDlg* window = Open(page);
        QVERIFY(window);
        afm::CSweepSettings expected = page.Settings();
        const afm::EdgeChange change = afm::SetStartStop(expected, 450000, 460000);
        // The generator's steps do not reach these exactly: the window says what they became.
        QVERIFY(change.ok && !change.message.empty());
        Child<QLineEdit>(window, "firstEdge")->setText("450k");
        Child<QLineEdit>(window, "secondEdge")->setText("460 kHz");
        Child<QPushButton>(window, "setSweep")->click();
        QCOMPARE(page.Settings().StartWord(), expected.StartWord());
        QCOMPARE(page.Settings().StepWord(), expected.StepWord());
        QCOMPARE(Child<QLabel>(window, "edgeMessage")->text(), QString::fromStdString(change.message));
    }

    // The fields show the sweep's start and stop as the page does; pressing Set sweep with them as shown, as
    // often as the user likes, in either mode, leaves the words as they are and says so.
    void settingTheShownSweepAgainChangesNothing() {
        // 439,999 to 469,982 Hz on a 30 MHz clock.
        afm::CAfmDlg page(m_file.Profile("[Afm]\nGenerator=30000000\nAfmFreq1=3\nAfmFreq2=193\nAfmFreq3=49\n"
                                         "AfmFreq4=213\nFreqDev2=32\nFreqDev3=208\n"),
                          nullptr);
        afm::CAnalysisDlg* window = Open(page);
        QVERIFY(window);
        const afm::CSweepSettings before = page.Settings();
        QCOMPARE(before.StartHz(), 439'999u);
        QCOMPARE(before.EndHz(), 469'982u);
        auto* mode = Child<QComboBox>(window, "edgeMode");
        for (int shown = 0; shown < mode->count(); ++shown) {
            mode->setCurrentIndex(shown);
            const bool centre = shown == 1;
            for (int press = 1; press <= 7; ++press) {
                QCOMPARE(Child<QLineEdit>(window, "firstEdge")->text(), QString::number(centre ? 454'990 : 439'999));
                QCOMPARE(Child<QLineEdit>(window, "secondEdge")->text(), QString::number(centre ? 29'983 : 469'982));
                Child<QPushButton>(window, "setSweep")->click();
                QCOMPARE(page.Settings().StartWord(), before.StartWord());
                QCOMPARE(page.Settings().StepWord(), before.StepWord());
                QCOMPARE(Child<QLabel>(window, "edgeMessage")->text(), QStringLiteral("The sweep is set as typed."));
            }
        }
    }

    // "Save analysis..." writes the sweep as the page's CSV and the table beside it as NAME.analysis.csv;
    // a reference saved and loaded again is the reference that was stored.
    void savesAnalysisAndReference() {
        session::CSweepModel model;
        afm::CAfmDlg page(Profile(), nullptr, &model);
        afm::CAnalysisDlg* window = Open(page);
        QVERIFY(window);
        const Block block = ResonanceBlock(200, 15, 900);
        page.Model().StoreBlock(block);
        QString chosen;
        window->SetFileChooser([&](const QString&, const QString&, bool) { return chosen; });
        const auto folder = m_file.Folder().Path();
        chosen = QString::fromStdString((folder / "filter.csv").string());
        Child<QPushButton>(window, "saveAnalysis")->click();
        QCOMPARE(fileio::ReadWholeFile(folder / "filter.csv"), afm::FormatSweepCsv(DataOf(block), page.Settings()));
        const afm::SweepTrace trace = afm::TraceOf(DataOf(block), page.Settings());
        QCOMPARE(fileio::ReadWholeFile(folder / "filter.analysis.csv"),
                 afm::FormatAnalysisCsv(afm::AnalyseSweep(trace.volts, trace.hz, {})));

        Child<QPushButton>(window, "storeReference")->click();
        chosen = QString::fromStdString((folder / "reference.csv").string());
        Child<QPushButton>(window, "saveReference")->click();
        page.Model().StoreBlock(ResonanceBlock(300, 15, 900));
        Child<QPushButton>(window, "storeReference")->click();
        Child<QPushButton>(window, "loadReference")->click();
        QCOMPARE(model.Analysis().Reference()->hz, trace.hz);
        QCOMPARE(model.Analysis().Reference()->volts.size(), trace.volts.size());
        // The CSV holds volts to six decimals.
        for (std::size_t point = 0; point < trace.volts.size(); ++point)
            QVERIFY(std::abs(model.Analysis().Reference()->volts[point] - trace.volts[point]) < 1e-6);
    }

    // The window opens again where the user left it, also from a page made anew.
    void windowKeepsItsPlace() {
        const settings::CProfile profile = Profile();
        const QRect place(140, 90, 900, 640);
        {
            afm::CAfmDlg page(profile, nullptr);
            afm::CAnalysisDlg* window = Open(page);
            QVERIFY(window);
            QVERIFY(window->geometry() != place);
            window->setGeometry(place);
            QTRY_COMPARE(window->geometry(), place);
            window->close();
        }
        afm::CAfmDlg page(profile, nullptr);
        afm::CAnalysisDlg* window = Open(page);
        QVERIFY(window);
        QCOMPARE(window->geometry(), place);
    }

    // The reference and the averaging live in the state that the main window keeps: a window closed and
    // opened again, or a page made anew, shows them still.
    void referenceAndAveragingOutliveWindowAndPage() {
        session::CSweepModel model;
        const settings::CProfile profile = Profile();
        {
            afm::CAfmDlg page(profile, nullptr, &model);
            afm::CAnalysisDlg* window = Open(page);
            QVERIFY(window);
            Child<QComboBox>(window, "holdMode")->setCurrentIndex(static_cast<int>(afm::HoldMode::MaxHold));
            page.Model().StoreBlock(ResonanceBlock(100, 10, 800));
            Child<QPushButton>(window, "storeReference")->click();
            page.Model().StoreBlock(ResonanceBlock(300, 10, 800));
        }
        afm::CAfmDlg page(profile, nullptr, &model);
        afm::CAnalysisDlg* window = Open(page);
        QVERIFY(window);
        window->ShowState();
        QCOMPARE(Child<QComboBox>(window, "holdMode")->currentIndex(), static_cast<int>(afm::HoldMode::MaxHold));
        const afm::CSweepData first = DataOf(ResonanceBlock(100, 10, 800));
        QCOMPARE(window->Plot().Curves().reference.hz.size(), afm::CSweepData::POINTS);
        QCOMPARE(model.Analysis().Reference()->volts, afm::TraceOf(first, page.Settings()).volts);
        // Both resonances held.
        QCOMPARE(model.Analysis().Averager().Sweeps(), 2);
    }

    // Alt+N on the page opens the window, as its tooltip says; nothing in the window goes unnamed.
    void openedByKeyAndEveryControlNamed() {
        afm::CAfmDlg page(Profile(), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QVERIFY(afmtest::PlotWidget(page)->toolTip().contains("Alt+N"));
        QTest::keyClick(&page, Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(page.AnalysisWindow());
        QVERIFY(QTest::qWaitForWindowExposed(page.AnalysisWindow()));
        const QStringList unnamed = support::UnnamedControls(page.AnalysisWindow());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(" | ")));
    }
};

}  // namespace

QTEST_MAIN(AnalysisDlgTest)
#include "analysis_dlg_test.moc"
