// Every exchange of the conversation under every fault the simulated instrument can make, with meter's real
// main window: what the user is left with, that the window still answers and sleeps, and that Connect
// works again afterwards (where the device vanished, that the window takes it up by itself once it is back).
// One line of output per cell.

// Project
#include "common/atomic_file.h"
#include "control/ui/meter_dlg.h"
#include "programmer/ui/programmer_dlg.h"
#include "support/chip_catalogue.h"
#include "support/simulator_process.h"
#include "support/temp_folder.h"
#include "support/ui/idle_time.h"
#include "support/ui/modal_driver.h"
#include "support/working_folder.h"

// Qt
#include <QLabel>
#include <QtTest>

// Standard
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using control::State;

enum class Trigger { Connect, Counter, Sweep, ChipRead, ChipWrite, Upgrade };

struct Exchange {
    const char* name;
    const char* command;  // the simulator's name for the replies to spoil
    int skip;             // good replies of that command before the spoiled one
    Trigger trigger;
};

constexpr Exchange kExchanges[] = {
    {"hello", "hello", 0, Trigger::Connect},
    {"identify", "identify", 0, Trigger::Connect},
    {"counter set-up", "counter-setup", 0, Trigger::Counter},
    {"counter read", "counter-read", 0, Trigger::Counter},
    {"sweep set-up", "sweep-setup", 0, Trigger::Sweep},
    {"sweep read", "sweep-read", 0, Trigger::Sweep},
    {"chip set-up", "chip-setup", 0, Trigger::ChipRead},
    {"chip read", "chip-read", 0, Trigger::ChipRead},
    {"chip-write chunk", "chip-write", 1, Trigger::ChipWrite},
    {"upgrade request", "upgrade", 0, Trigger::Upgrade},
    {"upgrade sync", "upgrade-sync", 0, Trigger::Upgrade},
    {"upgrade line", "upgrade-sync", 1, Trigger::Upgrade},
};

constexpr const char* kFaults[] = {"silent", "wrong-ack", "garbage", "late", "short", "vanish"};

// What the user is left with. `lostAt`: seconds from the action to "No device" (the time limit of the
// spoiled exchange, the 500 ms after a refusal, or at once for a device that goes away), or kGoesOn when the
// link survives; `message`: the one
// message shown, if any.
constexpr double kGoesOn = -1;
struct Outcome {
    double lostAt;
    const char* message;
};

// In the order of kExchanges, and within a row in the order of kFaults. Bytes after a complete reply
// ("garbage") are dropped when nothing waits for them, or taken into the next reply when they come in
// time; a first byte changed in a reply that carries data is taken as data. The protocol has no framing
// to tell either apart, so the cycle goes on with what arrived; an upgrade whose loader took every line
// completes. A hello spoiled once is said again when the line has been quiet for 1.2 s, and answered.
constexpr Outcome kExpected[12][6] = {
    // silent, wrong-ack, garbage, late, short, vanish
    {{kGoesOn, ""}, {kGoesOn, ""}, {kGoesOn, ""}, {kGoesOn, ""}, {kGoesOn, ""}, {0.0, ""}},          // hello
    {{2.0, ""}, {kGoesOn, ""}, {kGoesOn, ""}, {2.0, ""}, {2.0, ""}, {0.0, ""}},                      // identify
    {{2.0, ""}, {0.5, ""}, {kGoesOn, ""}, {2.0, ""}, {2.0, ""}, {0.0, ""}},                          // counter set-up
    {{10.5, ""}, {kGoesOn, ""}, {kGoesOn, ""}, {kGoesOn, ""}, {10.5, ""}, {0.0, ""}},               // counter read
    {{2.0, ""}, {0.5, ""}, {kGoesOn, ""}, {2.0, ""}, {2.0, ""}, {0.0, ""}},                          // sweep set-up
    {{2.0, ""}, {kGoesOn, ""}, {kGoesOn, ""}, {2.0, ""}, {2.0, ""}, {0.0, ""}},                      // sweep read
    {{2.0, ""}, {0.5, ""}, {kGoesOn, "Read chip OK"}, {2.0, ""}, {2.0, ""}, {0.0, ""}},              // chip set-up
    {{2.0, ""}, {kGoesOn, "Read chip OK"}, {kGoesOn, "Read chip OK"}, {2.0, ""}, {2.0, ""}, {0.0, ""}}, // chip read
    {{0.1, ""}, {0.1, ""}, {kGoesOn, "Verify chip OK"}, {0.1, ""}, {0.1, ""}, {0.0, ""}},            // write chunk
    {{2.0, ""}, {0.5, ""}, {0.5, "Upgrade completed"}, {2.0, ""}, {2.0, ""}, {0.0, ""}},            // upgrade request
    {{2.0, "Error Upgrade line 1"}, {kGoesOn, "Error Upgrade line 1"}, {0.5, "Upgrade completed"},
     {2.0, "Error Upgrade line 1"}, {2.0, "Error Upgrade line 1"}, {0.0, "Error Upgrade line 1"}},  // upgrade sync
    {{2.0, "Error Upgrade line 2"}, {kGoesOn, "Error Upgrade line 2"}, {0.5, "Upgrade completed"},
     {2.0, "Error Upgrade line 2"}, {2.0, "Error Upgrade line 2"}, {0.0, "Error Upgrade line 2"}},  // upgrade line
};

// Time limits are measured from the exchange's last byte, which comes a little after the action. Late is
// wide for a machine busy with other work, yet narrow enough to tell the 0.5 s limit from the 2 s one.
constexpr double kEarly = 0.05;
constexpr double kLate = 1.2;

// A window that keeps working after the fault (a receive thread spinning on a dead device, a timer that
// never stops) takes tens of percent of a core; an idle one next to nothing, though other work on the
// machine can stretch that to a percent or two. The exact idle figures belong to meter-bench.
constexpr std::chrono::milliseconds kIdleTime{1000};
// A vanished device stays away while the cell looks at the window and at its CPU time.
constexpr std::chrono::milliseconds kAwayFor{2500};
constexpr double kSpinPercent = 20.0;

// How long the "late" fault holds its reply back, and how long after that it has surely come.
constexpr std::chrono::milliseconds kLateness{2500};
constexpr std::chrono::milliseconds kLateCome{1000};



bool LampIsGreen(const QWidget& dialog, int id) {
    return dialog.findChild<QLabel*>(QString::number(id))->pixmap().toImage() ==
           QPixmap(":/meter/148.png").toImage();
}

class FaultMatrixE2eTest : public QObject {
    Q_OBJECT

    testsupport::TempFolder m_folder;

    void RunCell(const Exchange& exchange, int faultIndex) {
        const char* fault = kFaults[faultIndex];
        const std::string link = (m_folder / "port").string();
        const bool late = std::string(fault) == "late";
        const bool vanish = std::string(fault) == "vanish";
        const std::string spoil = late ? "late=" + std::to_string(kLateness.count()) : fault;
        const std::string rule = std::string(exchange.command) + ":" + spoil + ",times=1" +
                                 (exchange.skip ? ",skip=" + std::to_string(exchange.skip) : "");
        const auto chipImage = m_folder / "chip.bin";
        QVERIFY(!fileio::WriteFileAtomically(chipImage, std::string(256, '\x5A')));
        testsupport::CSimulatorProcess simulator({"--link", link, "--fault", rule, "--time-scale", "0.01",
                                                  "--chip-image", chipImage.string(), "--reappear-after",
                                                  std::to_string(kAwayFor.count())});
        QVERIFY(simulator.ReadLine().has_value());
        const auto settings = m_folder / "meter.ini";
        QVERIFY(!fileio::WriteFileAtomically(settings, "[COM Setting]\nPort=" + link + "\n[Counter]\nDevider=3\n"));
        QVERIFY(testsupport::WriteCatalogue(m_folder.Path(), {{"24C01", 128}, {"24C02", 256}}));
        const auto firmware = m_folder / "firmware.hex";
        QVERIFY(!fileio::WriteFileAtomically(
            firmware, ":0400000001020304F2\r\n:0400040005060708DE\r\n:00000001FF\r\n"));
        const testsupport::CWorkingFolder working(m_folder.Path());

        control::CMeterDlg dialog{settings::CProfile(settings)};
        dialog.show();
        std::optional<support::ModalDriver> driver(std::in_place);
        const Clock::time_point start = Clock::now();
        QByteArray before;
        programmer::CProgrammerDlg* page = nullptr;
        switch (exchange.trigger) {
        case Trigger::Connect:
            dialog.OnConnect();
            break;
        case Trigger::Counter:
            dialog.SelectPage(control::PAGE_FREQ);
            dialog.OnConnect();
            break;
        case Trigger::Sweep:
            dialog.SelectPage(control::PAGE_AFM);
            dialog.OnConnect();
            break;
        case Trigger::ChipRead:
        case Trigger::ChipWrite:
        case Trigger::Upgrade:
            dialog.SelectPage(control::PAGE_PROG);
            dialog.OnConnect();
            QTRY_COMPARE(dialog.Engine().GetState(), State::Idle);
            page = qobject_cast<programmer::CProgrammerDlg*>(dialog.PageWidget());
            before = QByteArray(reinterpret_cast<const char*>(page->ChipBuffer().data()),
                                static_cast<qsizetype>(page->ChipBuffer().size()));
            page->SetFileChooser([&](programmer::CProgrammerDlg::FileDialog) {
                return QString::fromStdString(firmware.string());
            });
            if (exchange.trigger == Trigger::ChipRead) page->OnRead();
            if (exchange.trigger == Trigger::ChipWrite) page->OnWrite();
            if (exchange.trigger == Trigger::Upgrade) page->OnUpgrade();
            break;
        }
        // Until the link has been lost for longer than a refusal's 500 ms could still change, or for long
        // enough for every time limit (the count's 10.5 s where the count is spoiled, the second hello's 2 s
        // after the first's and the quiet line's 1.2 s where the hello is).
        const std::string command = exchange.command;
        const auto longest =
            std::chrono::milliseconds(command == "counter-read" ? 11500 : command == "hello" ? 6000 : 3500);
        std::optional<Clock::time_point> lost;
        while (Clock::now() - start < longest) {
            QTest::qWait(20);
            if (!lost && dialog.StatusText().startsWith("No device")) lost = Clock::now();
            if (lost && Clock::now() - *lost > std::chrono::milliseconds(700)) break;
        }
        const QStringList messages = driver->Texts();
        // The driver's polling is the test's own cost; the window must sleep without it.
        driver.reset();

        const QString status = dialog.StatusText().section('\n', -1);
        const bool enabled = dialog.isEnabled();
        const bool connectGreen = LampIsGreen(dialog, 1014);
        const State state = dialog.Engine().GetState();
        const bool bufferKept = !page || exchange.trigger != Trigger::ChipRead ||
                                QByteArray(reinterpret_cast<const char*>(page->ChipBuffer().data()),
                                           static_cast<qsizetype>(page->ChipBuffer().size())) == before ||
                                messages.contains("Read chip OK");

        // A cycle that goes on after the fault ends at its next reply once no page is shown; then the window
        // must sleep.
        dialog.SelectPage(control::PAGE_NONE);
        for (int i = 0; i < 1200 && dialog.Engine().GetState() != State::Idle && !dialog.StatusText().startsWith("No device"); ++i)
            QTest::qWait(10);
        const double cpu = support::IdleCpuPercent(kIdleTime);

        // Connect again: the (re-appeared) instrument answers. A reply held back is still on its way; Connect
        // pressed before it comes would meet it in the middle of the hello, so the user presses it after.
        if (late && Clock::now() < start + kLateness + kLateCome)
            support::Idle(std::chrono::duration_cast<std::chrono::milliseconds>(start + kLateness + kLateCome - Clock::now()));
        // A device that vanished is taken up with no click once it is back.
        // A box that Connect shows is answered and told, so that the cell fails with its text rather than
        // wait for ever on a box that nobody closes.
        std::optional<support::ModalDriver> againDriver(std::in_place);
        if (!vanish) dialog.OnConnect();
        bool again = false;
        for (int i = 0; i < 500 && !again; ++i) {
            QTest::qWait(10);
            again = dialog.StatusText().endsWith("SIM 1.0") && dialog.Engine().GetState() == State::Idle;
        }
        const QStringList againMessages = againDriver->Texts();
        againDriver.reset();
        const double lostAfter = lost ? std::chrono::duration<double>(*lost - start).count() : 0;
        qInfo("%-17s %-9s | %-12s | lost at %4.1f s | state %2d | connect %-5s | window %-8s | msgs [%s] | buffer %s | "
              "cpu %.2f %% | again %s",
              exchange.name, fault, qPrintable(status), lostAfter, static_cast<int>(state), connectGreen ? "green" : "red",
              enabled ? "enabled" : "DISABLED", qPrintable(messages.join("; ")), bufferKept ? "kept" : "CHANGED", cpu,
              again ? "yes" : "NO");
        const Outcome& expected = kExpected[&exchange - kExchanges][faultIndex];
        if (expected.lostAt == kGoesOn) {
            QVERIFY2(!lost, "the link was lost");
        } else {
            QVERIFY2(lost, "the link was not lost");
            QVERIFY2(lostAfter >= expected.lostAt - kEarly && lostAfter <= expected.lostAt + kLate,
                     qPrintable(QString("lost after %1 s").arg(lostAfter)));
            QVERIFY(!connectGreen);
        }
        QCOMPARE(messages, *expected.message ? QStringList{expected.message} : QStringList{});
        QVERIFY(enabled);
        QVERIFY(bufferKept);
        QVERIFY2(cpu < kSpinPercent, qPrintable(QString("CPU %1 %").arg(cpu)));
        QCOMPARE(againMessages, QStringList{});
        QVERIFY(again);
    }

    void RunExchange(int index) {
        QFETCH(int, fault);
        RunCell(kExchanges[index], fault);
    }

    static void Faults() {
        QTest::addColumn<int>("fault");
        for (int fault = 0; fault < 6; ++fault) QTest::newRow(kFaults[fault]) << fault;
    }

private slots:
    void hello_data() { Faults(); }
    void hello() { RunExchange(0); }
    void identify_data() { Faults(); }
    void identify() { RunExchange(1); }
    void counterSetup_data() { Faults(); }
    void counterSetup() { RunExchange(2); }
    void counterRead_data() { Faults(); }
    void counterRead() { RunExchange(3); }
    void sweepSetup_data() { Faults(); }
    void sweepSetup() { RunExchange(4); }
    void sweepRead_data() { Faults(); }
    void sweepRead() { RunExchange(5); }
    void chipSetup_data() { Faults(); }
    void chipSetup() { RunExchange(6); }
    void chipRead_data() { Faults(); }
    void chipRead() { RunExchange(7); }
    void chipWriteChunk_data() { Faults(); }
    void chipWriteChunk() { RunExchange(8); }
    void upgradeRequest_data() { Faults(); }
    void upgradeRequest() { RunExchange(9); }
    void upgradeSync_data() { Faults(); }
    void upgradeSync() { RunExchange(10); }
    void upgradeLine_data() { Faults(); }
    void upgradeLine() { RunExchange(11); }
};

}  // namespace

QTEST_MAIN(FaultMatrixE2eTest)
#include "fault_matrix_e2e_test.moc"
