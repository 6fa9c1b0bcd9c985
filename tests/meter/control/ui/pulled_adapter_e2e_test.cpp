// The USB adapter pulled at random moments of a sweep and of a chip read, round after round: each round
// must end in "No device" with the port closed and the window asleep, and Connect must then reach the
// device that has come back. And the adapter pulled and plugged in again in the middle of a count or a
// sweep: the window takes it up by itself and the page goes on.

// Project
#include "common/atomic_file.h"
#include "control/ui/meter_dlg.h"
#include "programmer/ui/programmer_dlg.h"
#include "counter/ui/freq_dlg.h"
#include "support/chip_catalogue.h"
#include "support/file_lines.h"
#include "support/ui/page_action.h"
#include "support/simulator_process.h"
#include "support/temp_folder.h"
#include "support/ui/idle_time.h"
#include "support/ui/modal_driver.h"
#include "support/working_folder.h"

// Qt
#include <QtTest>

// Standard
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

using control::State;

// Rounds of each kind; PULLED_ADAPTER_ROUNDS asks for another number (a long run once, a short one in CI).
int Rounds() {
    const char* text = std::getenv("PULLED_ADAPTER_ROUNDS");
    const int rounds = text ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 30;
}

constexpr std::chrono::milliseconds kIdleTime{1000};
constexpr double kSpinPercent = 20.0;



class PulledAdapterE2eTest : public QObject {
    Q_OBJECT

    testsupport::TempFolder m_folder;

    // `command` loses the device after `bytes` bytes of its reply, once; the device comes back 200 ms later
    // behind the same link.
    void Round(const char* command, int bytes, control::MeterPage page, int& clean) {
        const std::string link = (m_folder / "port").string();
        testsupport::CSimulatorProcess simulator({"--link", link, "--fault",
                                                  std::string(command) + ":vanish=" + std::to_string(bytes) + ",times=1",
                                                  "--reappear-after", "200"});
        QVERIFY(simulator.ReadLine().has_value());
        const auto settings = m_folder / "meter.ini";
        QVERIFY(!fileio::WriteFileAtomically(settings, "[COM Setting]\nPort=" + link + "\n"));
        const testsupport::CWorkingFolder working(m_folder.Path());
        control::CMeterDlg dialog{settings::CProfile(settings)};
        dialog.show();
        std::optional<support::ModalDriver> driver(std::in_place);
        dialog.SelectPage(page);
        dialog.OnConnect();
        QByteArray before;
        if (page == control::PAGE_PROG) {
            QTRY_COMPARE(dialog.Engine().GetState(), State::Idle);
            auto* prog = qobject_cast<programmer::CProgrammerDlg*>(dialog.PageWidget());
            before = QByteArray(reinterpret_cast<const char*>(prog->ChipBuffer().data()),
                                static_cast<qsizetype>(prog->ChipBuffer().size()));
            prog->OnRead();
        }
        QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusText().startsWith("No device"), 5000);
        QVERIFY(driver->boxes.isEmpty());
        if (page == control::PAGE_PROG) {
            auto* prog = qobject_cast<programmer::CProgrammerDlg*>(dialog.PageWidget());
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(prog->ChipBuffer().data()),
                                static_cast<qsizetype>(prog->ChipBuffer().size())),
                     before);
        }
        // Config is enabled again only once the port is closed.
        QVERIFY(dialog.findChild<QWidget*>("1009")->isEnabled());

        driver.reset();
        dialog.SelectPage(control::PAGE_NONE);
        // The page change's own work (a repaint, under the sanitizers a tenth of a second on a busy machine)
        // is done first; then the window must rest.
        support::Idle(std::chrono::milliseconds(200));
        const double cpu = support::IdleCpuPercent(kIdleTime);
        // A receive thread that spins on the hung-up device takes a whole core; an idle window takes next to
        // nothing, but a machine busy with other builds can stretch that past a percent or two. The exact
        // figure belongs to meter-bench.
        QVERIFY2(cpu < kSpinPercent, qPrintable(QString("CPU %1 %").arg(cpu)));

        dialog.OnConnect();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusText().endsWith("SIM 1.0") && dialog.Engine().GetState() == State::Idle,
                                 3000);
        ++clean;
    }

    // The window on `page`, connected through the link to a simulator that drops off the line at `fault`
    // once and comes back 300 ms later behind the same link, which it removes meanwhile.
    struct Replug {
        std::string link;
        testsupport::CSimulatorProcess simulator;
        std::filesystem::path settings;
    };
    std::unique_ptr<Replug> StartReplug(const std::string& fault, const std::string& moreSettings) {
        const std::string link = (m_folder / "replug").string();
        std::unique_ptr<Replug> replug(new Replug{
            link,
            testsupport::CSimulatorProcess({"--link", link, "--input-hz", "1000000", "--time-scale", "0.01",
                                            "--fault", fault, "--reappear-after", "300"}),
            m_folder / "replug.ini"});
        if (!replug->simulator.ReadLine()) return nullptr;
        if (fileio::WriteFileAtomically(replug->settings, "[COM Setting]\nPort=" + link + "\n" + moreSettings))
            return nullptr;
        return replug;
    }

    // How often `dialog` enters `state` within `milliseconds`.
    static int Entered(control::CMeterDlg& dialog, State state, int milliseconds) {
        int entered = 0;
        State last = dialog.Engine().GetState();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            QTest::qWait(1);
            const State now = dialog.Engine().GetState();
            if (now == state && now != last) ++entered;
            last = now;
        }
        return entered;
    }

private slots:
    void initTestCase() {
        QVERIFY(testsupport::WriteCatalogue(m_folder.Path(), {{"24C01", 128}, {"24C02", 256}}));
    }

    void duringASweep() {
        std::mt19937 random(1);
        int clean = 0;
        for (int round = 0; round < Rounds(); ++round) {
            Round("sweep-read", std::uniform_int_distribution(0, 1023)(random), control::PAGE_AFM, clean);
            if (QTest::currentTestFailed()) qInfo("round %d failed", round);
            if (QTest::currentTestFailed()) return;
        }
        qInfo("%d of %d rounds clean", clean, Rounds());
    }

    // The count goes on with no click, and its log in the same file, with the gap marked as a pause.
    void countGoesOnOnceTheAdapterIsBack() {
        const std::unique_ptr<Replug> replug = StartReplug("counter-read:vanish=1,skip=5,times=1", "[Counter]\nDevider=1\n");
        QVERIFY(replug);
        control::CMeterDlg dialog{settings::CProfile(replug->settings)};
        dialog.show();
        dialog.SelectPage(control::PAGE_FREQ);
        auto* page = qobject_cast<counter::CFreqDlg*>(dialog.PageWidget());
        const auto log = m_folder / "replug.csv";
        page->SetFileChooser([&] { return QString::fromStdString(log.string()); });
        dialog.OnConnect();
        support::PageAction(*page, "&Log...")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusText().contains("Waiting for replug to come back"), 5000);
        QVERIFY2(dialog.StatusText().startsWith("No device"), qPrintable(dialog.StatusText()));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusText().endsWith("SIM 1.0"), 5000);
        QVERIFY(Entered(dialog, State::CounterRead, 1000) >= 3);

        QVERIFY(page->IsLogging());
        const std::vector<std::string> lines = testsupport::FileLines(log);
        const auto mark = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.ends_with(",,,,"); });
        QVERIFY(mark != lines.end());
        QVERIFY(mark - lines.begin() >= 2);
        QVERIFY2(lines.end() - mark >= 3, "readings after the gap");
        for (auto line = lines.begin() + 1; line != lines.end(); ++line)
            if (line != mark) QVERIFY2(line->ends_with(",1,1,1000000,1000000"), line->c_str());
    }

    // The sweep goes on with no click.
    void sweepGoesOnOnceTheAdapterIsBack() {
        const std::unique_ptr<Replug> replug = StartReplug("sweep-read:vanish=300,skip=2,times=1", "[Afm]\nGenerator=30000000\nRFCLK=1\n");
        QVERIFY(replug);
        control::CMeterDlg dialog{settings::CProfile(replug->settings)};
        dialog.show();
        dialog.SelectPage(control::PAGE_AFM);
        dialog.OnConnect();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusText().contains("Waiting for replug to come back"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.StatusText().endsWith("SIM 1.0"), 5000);
        QVERIFY(Entered(dialog, State::SweepRead, 1500) >= 3);
        QCOMPARE(dialog.Engine().GetPage(), control::PAGE_AFM);
    }

    void duringAChipRead() {
        std::mt19937 random(2);
        int clean = 0;
        for (int round = 0; round < Rounds(); ++round) {
            Round("chip-read", std::uniform_int_distribution(0, 255)(random), control::PAGE_PROG, clean);
            if (QTest::currentTestFailed()) qInfo("round %d failed", round);
            if (QTest::currentTestFailed()) return;
        }
        qInfo("%d of %d rounds clean", clean, Rounds());
    }
};

}  // namespace

QTEST_MAIN(PulledAdapterE2eTest)
#include "pulled_adapter_e2e_test.moc"
