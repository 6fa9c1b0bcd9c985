// Project
#include "common/atomic_file.h"
#include "counter/ui/freq_dlg.h"
#include "counter/ui/reading_chart.h"
#include "meter/counter/ui/freq_page_fixture.h"
#include "support/file_lines.h"
#include "support/ui/accessibility.h"
#include "support/ui/page_action.h"

// Qt
#include <QAction>
#include <QElapsedTimer>
#include <QtTest>

// system
#include <signal.h>
#include <sys/resource.h>

// Standard
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// The chart's pace: at most one paint per this many milliseconds.
constexpr int kChartPaceMs = 100;

std::array<std::uint8_t, 3> CountBytes(std::uint32_t count) {
    return {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count >> 16)};
}

// A count as the state machine delivers it: stored with the choices it was measured with (by default those
// shown, as when nothing was clicked while it was measured), then shown.
void Deliver(counter::CFreqDlg& page, std::uint32_t count, std::optional<counter::CounterChoices> measuredWith = {}) {
    const auto bytes = CountBytes(count);
    page.StoreCount(bytes, measuredWith.value_or(counter::CounterChoices{static_cast<std::uint8_t>(page.GateIndex()),
                                                                         static_cast<std::uint8_t>(page.InputIndex())}));
    page.ShowFrequency();
}

std::vector<std::string> Lines(const std::filesystem::path& path) { return testsupport::FileLines(path); }
using support::PageAction;

// Files may grow no further than `bytes` while it lives, as on a disk that is full; writing past that fails
// with "File too large" instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        const rlimit limit{bytes, m_previous.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        ::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    sighandler_t m_previousHandler;
};

class FreqReadingsTest : public QObject {
    Q_OBJECT

    freqtest::SettingsFile m_settings;
    const testsupport::TempFolder& m_folder = m_settings.Folder();
    settings::CProfile Profile(const std::string& text) { return m_settings.Profile(text); }

private slots:
    // Readings of two gates are not samples of one quantity: a change starts the statistics again, and the
    // count that was already being measured with the old gate stays out of the new run.
    void aGateChangeRestartsTheStatistics() {
        counter::CFreqDlg page(Profile("[Counter]\nDevider=1\n"), nullptr);
        for (std::uint32_t count : {1000u, 1002u, 1001u}) Deliver(page, count);
        QCOMPARE(page.Series().Statistics().Count(), 3u);
        QCOMPARE(*page.Series().Statistics().Mean(), 1001.0);

        page.SelectGate(2);  // the user picks 100 ms while a measurement with the 1 s gate runs
        QCOMPARE(page.Series().Statistics().Count(), 0u);
        Deliver(page, 1003, counter::CounterChoices{1, 0});
        QCOMPARE(page.Series().Statistics().Count(), 0u);
        Deliver(page, 100);
        QCOMPARE(page.Series().Statistics().Count(), 1u);
        QCOMPARE(*page.Series().Statistics().Mean(), 1000.0);
    }

    // After three readings the log holds its line of column names and three lines, each with the gate and
    // input the reading was measured with; the context menu offers Log... before and Stop Logging during.
    void threeReadingsMakeThreeLogLines() {
        counter::CFreqDlg page(Profile("[Counter]\nDevider=1\nInput=1\n"), nullptr);
        const auto path = m_folder / "counter.csv";
        QVERIFY(PageAction(page, "&Log...")->isVisible());
        page.SetFileChooser([&] { return QString::fromStdString(path.string()); });
        support::AccessibleEventSpy spy;
        PageAction(page, "&Log...")->trigger();
        QVERIFY(page.IsLogging());
        QTRY_VERIFY2(spy.Spoken().contains("Logging readings to counter.csv."), qPrintable(spy.Spoken()));
        QVERIFY(!PageAction(page, "&Log...")->isVisible());
        QVERIFY(PageAction(page, "Stop &Logging")->isVisible());

        for (std::uint32_t count : {1000u, 1001u, 999u}) Deliver(page, count);
        PageAction(page, "Stop &Logging")->trigger();
        Deliver(page, 5);
        QVERIFY(!page.IsLogging());

        const std::vector<std::string> lines = Lines(path);
        QCOMPARE(lines.size(), std::size_t{4});
        QCOMPARE(lines[0], std::string(counter::LOG_COLUMNS));
        const char* endings[] = {",1,10,1000,10000", ",1,10,1001,10010", ",1,10,999,9990"};
        for (int i = 0; i < 3; ++i) QVERIFY2(lines[i + 1].ends_with(endings[i]), lines[i + 1].c_str());
    }

    // A log that can no longer be written stops with the file's name and the system's reason, and the
    // counter goes on.
    void aFailingLogStopsAndTheCounterGoesOn() {
        counter::CFreqDlg page(Profile("[Counter]\nDevider=1\n"), nullptr);
        QStringList reported;
        page.SetFailureReporter([&](const QString& message) { reported.append(message); });
        const auto path = m_folder / "full.csv";
        QCOMPARE(page.StartLog(QString::fromStdString(path.string())), QString());
        {
            const FileSizeLimit full(std::filesystem::file_size(path));
            Deliver(page, 1000);
        }
        QVERIFY(!page.IsLogging());
        QCOMPARE(reported, QStringList{"Cannot write file " + QString::fromStdString(path.string()) +
                                       ": File too large. Logging has stopped."});
        Deliver(page, 1001);
        QCOMPARE(page.Series().Statistics().Count(), 2u);
        QCOMPARE(page.countBytes, CountBytes(1001));
    }

    void aLogThatCannotBeOpenedSaysWhy() {
        counter::CFreqDlg page(Profile(""), nullptr);
        const QString folder = QString::fromStdString(m_folder.Path().string());
        QCOMPARE(page.StartLog(folder), "Cannot write file " + folder + ": Is a directory");
        QVERIFY(!page.IsLogging());
        QVERIFY(PageAction(page, "&Log...")->isVisible());
    }

    // The chart paints when a reading arrives and not otherwise: a page that painted while idle would keep
    // a core busy.
    void theChartPaintsOnlyWhenAReadingArrives() {
        counter::CFreqDlg page(Profile("[Counter]\nDevider=1\n"), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* chart = page.findChild<counter::CReadingChart*>();
        QVERIFY(chart);
        QTest::qWait(50);
        freqtest::PaintCounter counter;
        chart->installEventFilter(&counter);
        QTest::qWait(200);
        QCOMPARE(counter.paints, 0);
        Deliver(page, 1000);
        QTRY_COMPARE(counter.paints, 1);
        QTest::qWait(200);
        QCOMPARE(counter.paints, 1);

        // A burst, as the 10 ms gate brings: one paint at once and one for the rest when the pace allows.
        // On a loaded machine the burst itself may outlast the pace: one more paint per pace it took, still
        // far from a paint per reading.
        counter.paints = 0;
        QElapsedTimer burst;
        burst.start();
        for (std::uint32_t count = 1001; count <= 1020; ++count) {
            Deliver(page, count);
            QCoreApplication::processEvents();
        }
        const auto pacesTaken = static_cast<int>(burst.elapsed() / kChartPaceMs);
        QTest::qWait(300);
        QVERIFY2(counter.paints >= 2 && counter.paints <= 2 + pacesTaken,
                 qPrintable(QString("%1 paints for 20 readings in %2 paces").arg(counter.paints).arg(pacesTaken)));
    }
};

}  // namespace

QTEST_MAIN(FreqReadingsTest)
#include "freq_readings_test.moc"
