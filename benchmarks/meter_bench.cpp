// Figures of meter's main window against the simulated instrument, one a line:
//  * the CPU share while connected on each page that waits (for the instrument or for the user);
//  * the readings a second on the FREQ page with the 10 ms gate over a line paced at 115200 baud, and the
//    CPU share that showing them (digits and strip chart) costs;
//  * the sweep cycle rate on the AFM page over a line paced at 115200 baud, as a share of what the wire
//    allows, and the CPU share it costs;
//  * the cost of the sweep analysis window: the AFM page at 60 sweeps a second alone and with it open;
//  * the sweep cycle rate over an unpaced line, beside that of a bare client on the same kind of
//    simulator, the two taking turns of a second;
//  * the PROG page: how long it takes to open on a catalogue of 1,000 chips with a 64 KiB image, how long a
//    32 KiB chip write with its verify and a 32 KiB firmware upload take over the paced line, each beside
//    what the wire (and the loader's pacing) allows;
//  * meter-cli, run as a child process: its unpaced sweep rate beside the bare client's, how long
//    `meter-cli identify` takes from exec to exit, a 32 KiB chip write with its verify over the paced
//    line beside the bare client's same exchange, and the same write on eight paced instruments at once
//    from one meter-cli beside the write on one.
// The window runs in this process as it does in the program: on the display it is given, offscreen when
// there is none, or on a virtual X server of its own (--draw-on xvfb), where every repaint goes to a server
// as it does on a desktop. Each simulator, and the X server, is a child process and is not counted in
// meter's share; the X server's own share is shown beside the unpaced sweep. Cycles are counted from the bytes the simulator has
// moved, read before and after a figure, so counting costs meter nothing.
//
//   meter-bench [--seconds N] [--cli-only | --unpaced-only | --ports-only] [--draw-on offscreen|xvfb]
//     N seconds a figure; the default, 20, gives the figures of record. --cli-only measures meter-cli alone,
//     --unpaced-only the unpaced sweep beside the bare client alone, --ports-only meter-cli on eight
//     instruments beside one alone. --draw-on offscreen draws offscreen even
//     with a display; --draw-on xvfb starts Xvfb and draws there. (Not --display: Qt takes that one itself.)

// project
#include "benchmarks/bare_client.h"
#include "benchmarks/cli_child.h"
#include "benchmarks/process_clock.h"
#include "benchmarks/simulator_child.h"
#include "benchmarks/xvfb_child.h"
#include "common/atomic_file.h"
#include "control/ui/meter_app.h"
#include "afm/sweep_settings.h"
#include "afm/ui/afm_dlg.h"
#include "catalogue/catalogue_file.h"
#include "control/ui/meter_dlg.h"
#include "counter/counter_settings.h"
#include "hexedit/ui/hex_edit_widget.h"
#include "link/port_settings.h"
#include "programmer/ui/programmer_dlg.h"
#include "protocol/command_bytes.h"
#include "protocol/protocol.h"
#include "support/chip_catalogue.h"
#include "support/temp_folder.h"
#include "support/working_folder.h"

// Qt
#include <QDialog>
#include <QEventLoop>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

// system
#include <signal.h>
#include <unistd.h>

// standard
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using bench::CBenchFailure;
using bench::CSimulatorChild;
using control::CMeterDlg;
using control::State;

// Bytes on the line in one exchange: the command, its parameters and the reply.
constexpr std::size_t ExchangeBytes(protocol::Command command) {
    const protocol::CommandDescription& description = protocol::Describe(command);
    return 1 + *description.parameterBytes + *description.replyLength;
}

constexpr std::size_t kSweepCycleBytes =
    ExchangeBytes(protocol::Command::SweepSetup) + ExchangeBytes(protocol::Command::SweepRead);
constexpr std::size_t kCounterCycleBytes =
    ExchangeBytes(protocol::Command::CounterSetup) + ExchangeBytes(protocol::Command::CounterRead);
constexpr int kPacedBaud = 115200;
// Start bit, eight data bits, stop bit.
constexpr double kBitsPerByte = 10;
constexpr double kWireLimitCyclesPerSecond = kPacedBaud / (kBitsPerByte * kSweepCycleBytes);

// Bounds of the steps that are not measured.
constexpr auto kConnectPatience = std::chrono::seconds(5);
// On leaving the FREQ page the count in progress comes first, up to a whole 10 s gate.
constexpr auto kFirstSweepPatience = protocol::COUNT_TIME_ALLOWED + std::chrono::seconds(3);

constexpr int kLabelWidth = 23;

enum class DrawOn { Given, Offscreen, Xvfb };

struct Options {
    double seconds = 20;
    bool cliOnly = false;
    bool unpacedOnly = false;
    bool portsOnly = false;
    DrawOn display = DrawOn::Given;
};

// A page on which connected meter waits, and the state it waits in.
struct WaitingPage {
    const char* label;
    control::MeterPage page;
    State waitsIn;
};

constexpr WaitingPage kWaitingPages[] = {
    {"idle, no page", control::PAGE_NONE, State::Idle},
    // With a 32 KiB image in the view. Before the FREQ page: Connect pressed again during a count may
    // lose the link (the count's byte can pass for the hello's acknowledgement).
    {"idle, PROG page", control::PAGE_PROG, State::Idle},
    {"idle, FREQ 10 s gate", control::PAGE_FREQ, State::CounterRead},
};

// ---- running the window ---------------------------------------------------------------------------------

// Closes the message box that meter has opened and returns its text; empty when none is open. Under the
// offscreen platform nobody would ever press its button.
std::string CloseMessageBox() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return {};
    const auto* box = qobject_cast<QMessageBox*>(modal);
    const QString text = box ? box->text() : modal->windowTitle();
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    return text.isEmpty() ? "a window without text" : text.toStdString();
}

// What meter's status column shows, on one line.
std::string ShownStatus(const CMeterDlg& dialog) {
    QString text = dialog.StatusText();
    text.replace('\n', " / ");
    return text.toStdString();
}

// Runs the event loop: `action` first, from inside the loop so that a message box it opens cannot block
// the benchmark, then until `done` holds. Throws, naming `step`, when that takes longer than `patience`
// or meter shows a message.
void RunUntil(const CMeterDlg& dialog, const std::function<void()>& action, const std::function<bool()>& done,
              Clock::duration patience, const std::string& step) {
    QEventLoop loop;
    bool acted = false;
    bool late = false;
    std::string message;
    // Qt's event loop must not be left by an exception; it is carried out and thrown again after it.
    std::exception_ptr failure;
    const auto guarded = [&](const std::function<void()>& work) {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
            loop.quit();
        }
    };
    const Clock::time_point deadline = Clock::now() + patience;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        guarded([&] {
            message = CloseMessageBox();
            late = Clock::now() >= deadline;
            if (!message.empty() || late || (acted && done())) loop.quit();
        });
    });
    check.start(10);
    QTimer::singleShot(0, &loop, [&] {
        guarded(action);
        acted = true;
    });
    loop.exec();
    if (failure) std::rethrow_exception(failure);
    if (!message.empty()) throw CBenchFailure(step + ": meter says \"" + message + "\"");
    if (late && !done()) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(patience).count();
        throw CBenchFailure(step + ": nothing after " + std::to_string(seconds) + " s; meter shows \"" +
                            ShownStatus(dialog) + "\"");
    }
}

// Runs the event loop for `duration` with nothing else in it but the one timer that ends it.
void RunUndisturbed(Clock::duration duration, const std::string& step) {
    QEventLoop loop;
    std::string message;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(duration), Qt::PreciseTimer, &loop,
                       [&] {
                           message = CloseMessageBox();
                           loop.quit();
                       });
    loop.exec();
    if (!message.empty()) throw CBenchFailure(step + ": meter says \"" + message + "\"");
}

void CheckConnected(const CMeterDlg& dialog, const std::string& step) {
    if (dialog.StatusText() == "No device") throw CBenchFailure(step + ": meter lost the link to the simulator");
}

// A sweep that has stopped inside the measured time is only noticed when its exchange runs out of time;
// so after the figure one more cycle must go over the line.
void CheckStillSweeping(const CMeterDlg& dialog, const CSimulatorChild& simulator, const std::string& step) {
    const std::uint64_t measuredUpTo = simulator.LineBytes();
    RunUntil(
        dialog, [] {}, [&] { return simulator.LineBytes() >= measuredUpTo + kSweepCycleBytes; },
        protocol::STANDARD_TIME_ALLOWED + std::chrono::seconds(1), step + ", afterwards");
    CheckConnected(dialog, step);
}

bool InSweepCycle(const CMeterDlg& dialog) {
    const State state = dialog.Engine().GetState();
    return state == State::SweepSetup || state == State::SweepRead;
}

// ---- measuring ------------------------------------------------------------------------------------------

struct Reading {
    Clock::time_point at;
    double processCpu = 0;
    std::map<pid_t, double> threadCpu;
    std::uint64_t lineBytes = 0;
};

Reading Read(const CSimulatorChild& simulator) {
    Reading reading;
    reading.lineBytes = simulator.LineBytes();
    reading.threadCpu = bench::ThreadCpuSeconds();
    reading.processCpu = bench::ProcessCpuSeconds();
    reading.at = Clock::now();
    return reading;
}

struct Measurement {
    double seconds = 0;
    // In percent of one core.
    double process = 0;
    double windowThread = 0;
    double receiveThread = 0;
    double otherThreads = 0;
    double cyclesPerSecond = 0;

    [[nodiscard]] std::string ThreadSplit() const {
        char text[160];
        std::snprintf(text, sizeof text, "window thread %.1f %%, receive thread %.1f %%", windowThread, receiveThread);
        std::string split = text;
        if (otherThreads >= 0.05) {
            std::snprintf(text, sizeof text, ", other threads %.1f %%", otherThreads);
            split += text;
        }
        return split;
    }
};

// The window thread is this program's main thread. The receive thread is the one started with
// std::thread: it carries the main thread's name, while Qt names the threads it starts.
Measurement Difference(const Reading& before, const Reading& after) {
    Measurement result;
    result.seconds = Seconds(after.at - before.at).count();
    const auto share = [&](double cpuSeconds) { return 100 * cpuSeconds / result.seconds; };
    result.process = share(after.processCpu - before.processCpu);
    const pid_t window = ::getpid();
    const std::string programName = bench::ThreadName(window);
    for (const auto& [thread, seconds] : after.threadCpu) {
        const auto earlier = before.threadCpu.find(thread);
        const double used = share(seconds - (earlier == before.threadCpu.end() ? 0 : earlier->second));
        if (thread == window)
            result.windowThread += used;
        else if (bench::ThreadName(thread) == programName)
            result.receiveThread += used;
        else
            result.otherThreads += used;
    }
    const auto lineBytes = static_cast<double>(after.lineBytes - before.lineBytes);
    result.cyclesPerSecond = lineBytes / kSweepCycleBytes / result.seconds;
    return result;
}

Measurement Measure(const CSimulatorChild& simulator, const Options& options, const std::string& step) {
    const Reading before = Read(simulator);
    RunUndisturbed(std::chrono::duration_cast<Clock::duration>(Seconds(options.seconds)), step);
    return Difference(before, Read(simulator));
}

// ---- the figures ----------------------------------------------------------------------------------------

// A sweep from 500 kHz to 1.5 MHz across the simulator's band-pass filter, with its 30 MHz generator
// clock multiplied by 6, as the demo sweeps: the plot then draws a real curve.
afm::CSweepSettings BenchSweep() {
    afm::CSweepSettings sweep;
    sweep.referenceClockHz = 30'000'000;
    sweep.multiplierFlag = 1;
    sweep.startBytes = {0, 182, 11, 96};
    sweep.stepBytes = {0, 182, 102};
    sweep.marker = 256;
    return sweep;
}

settings::CProfile MeterSettings(const CSimulatorChild& simulator, const std::filesystem::path& file) {
    settings::CProfile profile = simulator.MeterSettings(file);
    // Gate index 0, the 10 s gate: one count every 10 s at the simulator's real time scale.
    std::error_code error = counter::CCounterSettings{}.Save(profile);
    if (!error) error = BenchSweep().Save(profile);
    // Written by hand in a user's file: the page never writes these two.
    if (!error) error = profile.WriteInt("Afm", "Generator", static_cast<int>(BenchSweep().referenceClockHz));
    if (!error) error = profile.WriteInt("Afm", "RFCLK", BenchSweep().multiplierFlag);
    // The PROG page on the 24C256 of the bench's catalogue.
    if (!error) error = profile.WriteInt("Programmer", "ChipSelect", 0);
    if (error) throw CBenchFailure(file.string() + ": " + error.message());
    return profile;
}

// The window after the instrument went away in the middle of a count, left on the FREQ page with "No
// device" showing and waiting for the device to come back: a receive thread or a timer that kept working
// on the dead device, or a wait that looked for the device again and again, shows here. The end-to-end
// tests only tell such a spin from rest; this is the figure.
void MeasureAfterDeviceGone(const Options& options, const testsupport::TempFolder& folder) {
    const std::string link = (folder / "gone-port").string();
    // The device comes back behind the same link, so that the simulator lives on to be measured, but only
    // well after the figure has been taken: the window takes it up again by itself.
    const auto away = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(options.seconds) + std::chrono::minutes(10));
    const CSimulatorChild simulator({"--baud", std::to_string(kPacedBaud), "--link", link, "--fault",
                                     "counter-setup:vanish=0,times=1", "--reappear-after",
                                     std::to_string(away.count())});
    CMeterDlg dialog(MeterSettings(simulator, folder / "gone.ini"));
    dialog.show();
    const std::string label = "idle, device gone";
    RunUntil(
        dialog,
        [&] {
            dialog.SelectPage(control::PAGE_FREQ);
            dialog.OnConnect();
        },
        [&] { return dialog.StatusText().startsWith("No device"); }, kConnectPatience, label);
    const Measurement idle = Measure(simulator, options, label);
    std::printf("%-*s%5.1f %% of a core (%s)\n", kLabelWidth, (label + ":").c_str(), idle.process,
                idle.ThreadSplit().c_str());
}

// One paced simulator and one window for the waiting pages and then the paced sweep, as a user would go
// from page to page.
void MeasurePacedLine(const Options& options, const testsupport::TempFolder& folder) {
    const CSimulatorChild simulator({"--baud", std::to_string(kPacedBaud)});
    CMeterDlg dialog(MeterSettings(simulator, folder / "paced.ini"));
    dialog.show();

    for (const WaitingPage& waiting : kWaitingPages) {
        RunUntil(
            dialog,
            [&] {
                // Connect starts the cycle of the page shown.
                if (waiting.page != control::PAGE_NONE) dialog.SelectPage(waiting.page);
                dialog.OnConnect();
            },
            [&] { return dialog.Engine().GetState() == waiting.waitsIn; }, kConnectPatience,
            std::string("connecting for \"") + waiting.label + "\"");
        const Measurement idle = Measure(simulator, options, waiting.label);
        CheckConnected(dialog, waiting.label);
        std::printf("%-*s%5.1f %% of a core (%s)\n", kLabelWidth, (std::string(waiting.label) + ":").c_str(),
                    idle.process, idle.ThreadSplit().c_str());
    }

    const std::string label = "sweep " + std::to_string(kPacedBaud) + " baud";
    RunUntil(
        dialog, [&] { dialog.SelectPage(control::PAGE_AFM); }, [&] { return InSweepCycle(dialog); },
        kFirstSweepPatience, "starting the paced sweep");
    const Measurement sweep = Measure(simulator, options, label);
    CheckStillSweeping(dialog, simulator, label);
    std::printf("%-*s%5.1f cycles/s = %.3f of the wire limit, %.1f %% of a core (%s)\n", kLabelWidth,
                (label + ":").c_str(), sweep.cyclesPerSecond, sweep.cyclesPerSecond / kWireLimitCyclesPerSecond,
                sweep.process, sweep.ThreadSplit().c_str());
}

// Shows the AFM page and connects, until the sweep cycle runs.
void StartSweeping(CMeterDlg& dialog, const std::string& step) {
    RunUntil(
        dialog,
        [&] {
            dialog.SelectPage(control::PAGE_AFM);
            dialog.OnConnect();
        },
        [&] { return InSweepCycle(dialog); }, kConnectPatience, step);
}

// The analysis window's cost: the AFM page at 60 sweeps a second (the simulator paced to that rate), alone
// and then with the analysis window open, which takes every block and shows it at most once a frame.
constexpr double kAnalysisSweepsPerSecond = 60;

void MeasureAnalysisWindow(const Options& options, const testsupport::TempFolder& folder) {
    const auto baud = std::lround(kAnalysisSweepsPerSecond * kBitsPerByte * kSweepCycleBytes);
    const CSimulatorChild simulator({"--baud", std::to_string(baud)});
    CMeterDlg dialog(MeterSettings(simulator, folder / "analysis.ini"));
    dialog.show();
    StartSweeping(dialog, "connecting for the analysis window");
    const Measurement alone = Measure(simulator, options, "the page alone at 60 sweeps/s");
    auto* page = dialog.findChild<afm::CAfmDlg*>();
    if (!page) throw CBenchFailure("the AFM page is not shown");
    page->OnAnalysis();
    const Measurement withWindow = Measure(simulator, options, "the analysis window at 60 sweeps/s");
    CheckStillSweeping(dialog, simulator, "the analysis window at 60 sweeps/s");
    std::printf("%-*s%5.1f cycles/s, %.1f %% of a core alone, %.1f %% with the window open: %+.1f %%\n", kLabelWidth,
                "analysis window:", withWindow.cyclesPerSecond, alone.process, withWindow.process,
                withWindow.process - alone.process);
}

// The FREQ page with the 10 ms gate over the paced line: a reading every 10 ms and a little, each shown on
// the digits and the strip chart.
void MeasureCounting(const Options& options, const testsupport::TempFolder& folder) {
    const CSimulatorChild simulator({"--baud", std::to_string(kPacedBaud), "--input-wander", "2"});
    const settings::CProfile profile = MeterSettings(simulator, folder / "counting.ini");
    if (const std::error_code error = counter::CCounterSettings{3, 0, 0}.Save(profile))
        throw CBenchFailure("counting.ini: " + error.message());
    CMeterDlg dialog(profile);
    dialog.show();
    const char* label = "counting, FREQ 10 ms";
    RunUntil(
        dialog,
        [&] {
            dialog.SelectPage(control::PAGE_FREQ);
            dialog.OnConnect();
        },
        [&] { return dialog.Engine().GetState() == State::CounterRead; }, kConnectPatience,
        std::string("connecting for \"") + label + "\"");
    const Measurement counting = Measure(simulator, options, label);
    CheckConnected(dialog, label);
    const double readingsPerSecond = counting.cyclesPerSecond * kSweepCycleBytes / kCounterCycleBytes;
    std::printf("%-*s%5.1f readings/s, %.1f %% of a core (%s)\n", kLabelWidth, (std::string(label) + ":").c_str(),
                readingsPerSecond, counting.process, counting.ThreadSplit().c_str());
}

// On a shared machine the load changes from second to second, and a figure taken after the other would
// compare meter with a bare client that met another load. So they take turns of a second each, each on a
// simulator of its own, and each figure is the sum of its turns. While the bare client has its turn, meter's
// event loop does not run: its exchange in flight waits (within its time limit) and no cycle is counted.
constexpr auto kUnpacedTurn = std::chrono::seconds(1);

struct UnpacedFigures {
    Measurement meter;
    double bareCyclesPerSecond = 0;
};

UnpacedFigures MeasureUnpacedTurns(const Options& options, const testsupport::TempFolder& folder) {
    const CSimulatorChild simulator({"--baud", "0"});
    const CSimulatorChild bareSimulator({"--baud", "0"});
    CMeterDlg dialog(MeterSettings(simulator, folder / "unpaced.ini"));
    dialog.show();
    StartSweeping(dialog, "connecting for the unpaced sweep");
    const auto turns = std::max(1L, std::lround(options.seconds / Seconds(kUnpacedTurn).count()));
    UnpacedFigures figures;
    Measurement& meter = figures.meter;
    double bareSeconds = 0;
    double bareCycles = 0;
    for (long turn = 0; turn < turns; ++turn) {
        const Reading before = Read(simulator);
        RunUndisturbed(kUnpacedTurn, "unpaced sweep");
        const Measurement part = Difference(before, Read(simulator));
        const auto add = [&](double& sum, double share) { sum += share * part.seconds; };
        add(meter.process, part.process);
        add(meter.windowThread, part.windowThread);
        add(meter.receiveThread, part.receiveThread);
        add(meter.otherThreads, part.otherThreads);
        add(meter.cyclesPerSecond, part.cyclesPerSecond);
        meter.seconds += part.seconds;

        const std::uint64_t bareBefore = bareSimulator.LineBytes();
        const Clock::time_point start = Clock::now();
        const bench::BareSweepResult result =
            bench::RunBareSweeps(bareSimulator.Device(), BenchSweep().SweepParameterBytes(), kUnpacedTurn);
        bareSeconds += Seconds(Clock::now() - start).count();
        if (!result.error.empty()) throw CBenchFailure("bare client: " + result.error);
        // Counted like meter's cycles, so that the two rates differ only in the client.
        bareCycles += static_cast<double>(bareSimulator.LineBytes() - bareBefore) / kSweepCycleBytes;
    }
    for (double* sum : {&meter.process, &meter.windowThread, &meter.receiveThread, &meter.otherThreads,
                        &meter.cyclesPerSecond})
        *sum /= meter.seconds;
    CheckStillSweeping(dialog, simulator, "unpaced sweep");
    figures.bareCyclesPerSecond = bareCycles / bareSeconds;
    return figures;
}

double MeasureBareClient(const Options& options) {
    const CSimulatorChild simulator({"--baud", "0"});
    const std::uint64_t before = simulator.LineBytes();
    const Clock::time_point start = Clock::now();
    const bench::BareSweepResult result =
        bench::RunBareSweeps(simulator.Device(), BenchSweep().SweepParameterBytes(),
                             std::chrono::duration_cast<Clock::duration>(Seconds(options.seconds)));
    const double seconds = Seconds(Clock::now() - start).count();
    if (!result.error.empty()) throw CBenchFailure("bare client: " + result.error);
    // Counted like meter's cycles, so that the two rates differ only in the client.
    return static_cast<double>(simulator.LineBytes() - before) / kSweepCycleBytes / seconds;
}

// `xServer`: the X server that the window draws on when it is a child of the benchmark, or 0.
void MeasureUnpacedLine(const Options& options, const testsupport::TempFolder& folder, pid_t xServer) {
    const std::optional<double> serverBefore = xServer ? bench::ProcessCpuSeconds(xServer) : std::nullopt;
    const UnpacedFigures figures = MeasureUnpacedTurns(options, folder);
    const Measurement& meter = figures.meter;
    std::string server;
    if (const std::optional<double> serverAfter = xServer ? bench::ProcessCpuSeconds(xServer) : std::nullopt;
        serverBefore && serverAfter) {
        // Over meter's turns: the server draws nothing in the bare client's, nor much while connecting.
        char text[64];
        std::snprintf(text, sizeof text, "; X server %.1f %% of a core",
                      100 * (*serverAfter - *serverBefore) / meter.seconds);
        server = text;
    }
    const double bare = figures.bareCyclesPerSecond;
    // CPU time a cycle: what meter costs, however busy the machine is.
    std::printf("%-*s%5.0f cycles/s; bare client %.0f cycles/s; ratio %.2f (meter %.1f %% of a core, %.0f us a cycle: "
                "%s%s)\n",
                kLabelWidth, "sweep unpaced:", meter.cyclesPerSecond, bare, meter.cyclesPerSecond / bare, meter.process,
                meter.cyclesPerSecond > 0 ? 1e4 * meter.process / meter.cyclesPerSecond : 0.0,
                meter.ThreadSplit().c_str(), server.c_str());
}

// ---- the PROG page ---------------------------------------------------------------------------------------

// The bench's catalogue: a 24C256 first in the sorted box, 998 others, and a 64 KiB chip last.
constexpr std::size_t kChipBytes = 32768;
constexpr std::size_t kBigChipBytes = 65535;
constexpr int kCatalogueChips = 1000;
constexpr int kBigChipPosition = kCatalogueChips - 1;

void WriteBenchCatalogue(const std::filesystem::path& folder) {
    std::vector<testsupport::CatalogueChip> chips{{"24C256", static_cast<std::uint32_t>(kChipBytes)}};
    for (int i = 0; i < kCatalogueChips - 2; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "BENCH %03d", i);
        chips.push_back({name, 128u << (i % 8)});
    }
    chips.push_back({"BIG 64K", static_cast<std::uint32_t>(kBigChipBytes)});
    if (!testsupport::WriteCatalogue(folder, chips)) throw CBenchFailure("cannot write the bench's catalogue");
}

programmer::CProgrammerDlg& ProgPage(const CMeterDlg& dialog) {
    auto* page = qobject_cast<programmer::CProgrammerDlg*>(dialog.PageWidget());
    if (!page) throw CBenchFailure("the PROG page is not shown");
    return *page;
}

// Runs the event loop from `action` until meter shows `expected`, which is answered; any other message, or
// nothing within `patience`, stops the benchmark. Returns the seconds from the action to the message.
double RunUntilMessage(const CMeterDlg& dialog, const std::function<void()>& action, const std::string& expected,
                       Clock::duration patience, const std::string& step) {
    QEventLoop loop;
    std::string message;
    Clock::time_point start{};
    Clock::time_point shown{};
    const Clock::time_point deadline = Clock::now() + patience;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (QApplication::activeModalWidget()) shown = Clock::now();
        message = CloseMessageBox();
        if (!message.empty() || Clock::now() >= deadline) loop.quit();
    });
    check.start(1);
    QTimer::singleShot(0, &loop, [&] {
        start = Clock::now();
        action();
    });
    loop.exec();
    if (message.empty())
        throw CBenchFailure(step + ": no \"" + expected + "\"; meter shows \"" + ShownStatus(dialog) + "\"");
    if (message != expected) throw CBenchFailure(step + ": meter says \"" + message + "\"");
    return Seconds(shown - start).count();
}

// Bytes of a chip setup exchange: the command with its block and the block's length, then the reply.
std::size_t ChipSetupBytes() {
    const std::array<std::uint8_t, catalogue::CHIP_PARAMS_SIZE> block{};
    return protocol::ChipSetupCommand(block)->size() + *protocol::Describe(protocol::Command::ChipSetup).replyLength;
}

// A write of `size` bytes and the verify that follows: set-up, the write command and its go-ahead, every
// 8-byte chunk and its reply; set-up again, the read command and the whole image.
double WriteVerifyWireSeconds(std::size_t size) {
    const std::size_t chunks = (size + protocol::CHIP_WRITE_CHUNK_BYTES - 1) / protocol::CHIP_WRITE_CHUNK_BYTES;
    const std::size_t bytes = ChipSetupBytes() + ExchangeBytes(protocol::Command::ChipWrite) + size + chunks +
                              ChipSetupBytes() + 1 + size;
    return static_cast<double>(bytes) * kBitsPerByte / kPacedBaud;
}

// Intel HEX records of 16 bytes, as many as fit in `fileBytes`, and the end record; lines end in CR LF.
std::string FirmwareFile(std::size_t fileBytes) {
    std::string file;
    std::mt19937 random(7);
    for (unsigned address = 0; file.size() + 45 + 13 <= fileBytes; address += 16) {
        char record[64];
        unsigned sum = 16 + (address >> 8) + (address & 0xFF);
        int at = std::snprintf(record, sizeof record, ":10%04X00", address & 0xFFFF);
        for (int i = 0; i < 16; ++i) {
            const unsigned byte = random() & 0xFF;
            sum += byte;
            at += std::snprintf(record + at, sizeof record - static_cast<std::size_t>(at), "%02X", byte);
        }
        std::snprintf(record + at, sizeof record - static_cast<std::size_t>(at), "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        file += record;
    }
    return file + ":00000001FF\r\n";
}

// The upload of `file`: the request and its reply, the sync bytes and the first line request, then every
// line without its carriage return and the loader's reply to it; each line byte also waits 1 ms.
double UploadWireSeconds(const std::string& file) {
    std::size_t lines = 0;
    for (char c : file) lines += c == '\r' ? 1 : 0;
    const std::size_t bytes = ExchangeBytes(protocol::Command::Upgrade) + protocol::UPGRADE_SYNC.size() + 1 +
                              (file.size() - lines) + lines;
    return static_cast<double>(bytes) * kBitsPerByte / kPacedBaud;
}

void MeasureProgrammer(const testsupport::TempFolder& folder) {
    // Opening the page on the 64 KiB chip, to its first paint.
    {
        const settings::CProfile profile(folder / "open.ini");
        std::vector<double> times;
        CMeterDlg dialog(profile);
        dialog.show();
        for (int round = 0; round < 10; ++round) {
            if (profile.WriteInt("Programmer", "ChipSelect", kBigChipPosition))
                throw CBenchFailure("cannot write " + (folder / "open.ini").string());
            dialog.SelectPage(control::PAGE_NONE);
            QApplication::processEvents();
            const Clock::time_point start = Clock::now();
            dialog.SelectPage(control::PAGE_PROG);
            ProgPage(dialog).HexView().viewport()->repaint();
            times.push_back(Seconds(Clock::now() - start).count() * 1000);
            if (ProgPage(dialog).ChipBuffer().size() != kBigChipBytes) throw CBenchFailure("the 64 KiB chip is not chosen");
        }
        std::sort(times.begin(), times.end());
        std::printf("%-*s%5.1f ms median, %.1f ms slowest (%d chips, %zu-byte image, to the first paint)\n",
                    kLabelWidth, "PROG page opens:", times[times.size() / 2], times.back(), kCatalogueChips,
                    kBigChipBytes);
    }

    const auto image = folder / "chip.bin";
    const CSimulatorChild simulator({"--baud", std::to_string(kPacedBaud), "--chip-image", image.string()});
    settings::CProfile profile = simulator.MeterSettings(folder / "prog.ini");
    if (profile.WriteInt("Programmer", "ChipSelect", 0)) throw CBenchFailure("cannot write the bench's settings");
    CMeterDlg dialog(profile);
    dialog.show();
    RunUntil(
        dialog,
        [&] {
            dialog.SelectPage(control::PAGE_PROG);
            dialog.OnConnect();
        },
        [&] { return dialog.Engine().GetState() == State::Idle && dialog.StatusText().count('\n') >= 3; },
        kConnectPatience, "connecting on the PROG page");
    programmer::CProgrammerDlg& page = ProgPage(dialog);

    std::vector<std::uint8_t> pattern(kChipBytes);
    std::mt19937 random(11);
    for (std::uint8_t& byte : pattern) byte = static_cast<std::uint8_t>(random());
    page.HexView().SetData(pattern.data(), static_cast<std::uint32_t>(pattern.size()), true);
    const double cpuBefore = bench::ProcessCpuSeconds();
    const double writeSeconds = RunUntilMessage(dialog, [&] { page.OnWrite(); }, "Verify chip OK",
                                                std::chrono::seconds(60), "chip write and verify");
    const double writeCpu = bench::ProcessCpuSeconds() - cpuBefore;
    const double writeWire = WriteVerifyWireSeconds(kChipBytes);
    // The same exchange by a bare client on another simulator: what this line allows any program.
    double bareSeconds = 0;
    {
        const CSimulatorChild bareSimulator({"--baud", std::to_string(kPacedBaud)});
        std::string name;
        const catalogue::CDataChips chips = testsupport::MakeCatalogue({{"24C256", static_cast<std::uint32_t>(kChipBytes)}});
        const bench::BareChipResult bare = bench::RunBareChipWrite(bareSimulator.Device(), chips.GetParams(0, name)->bytes, pattern);
        if (!bare.error.empty()) throw CBenchFailure("bare chip client: " + bare.error);
        bareSeconds = bare.seconds;
    }
    std::printf("%-*s%5.2f s; wire %.2f s; ratio %.3f; bare client %.2f s (%.1f %% of a core)\n", kLabelWidth,
                "chip write+verify 32K:", writeSeconds, writeWire, writeSeconds / writeWire, bareSeconds,
                100 * writeCpu / writeSeconds);

    const std::string firmware = FirmwareFile(32768);
    const auto firmwareFile = folder / "firmware.hex";
    if (fileio::WriteFileAtomically(firmwareFile, firmware)) throw CBenchFailure("cannot write the firmware file");
    page.SetFileChooser([&](programmer::CProgrammerDlg::FileDialog) { return QString::fromStdString(firmwareFile.string()); });
    Clock::time_point done{};
    const double uploadCpuBefore = bench::ProcessCpuSeconds();
    const Clock::time_point uploadStart = Clock::now();
    RunUntil(
        dialog, [&] { page.OnUpgrade(); },
        [&] {
            if (dialog.Engine().GetState() != State::UpgradeDone) return false;
            done = Clock::now();
            return true;
        },
        std::chrono::seconds(120), "firmware upload");
    const double uploadSeconds = Seconds(done - uploadStart).count();
    const double uploadCpu = bench::ProcessCpuSeconds() - uploadCpuBefore;
    const double uploadLimit = static_cast<double>(firmware.size()) * 1e-3 + UploadWireSeconds(firmware);
    std::printf("%-*s%5.2f s; file bytes x 1 ms + wire %.2f s; ratio %.3f (%.1f %% of a core)\n", kLabelWidth,
                "firmware upload 32K:", uploadSeconds, uploadLimit, uploadSeconds / uploadLimit,
                100 * uploadCpu / uploadSeconds);
    (void)RunUntilMessage(dialog, [] {}, "Upgrade completed", std::chrono::seconds(5), "after the upload");
}

// ---- meter-cli -------------------------------------------------------------------------------------------

// Bounds of meter-cli's steps that are not measured.
constexpr auto kCliPatience = std::chrono::seconds(10);
constexpr int kIdentifyRuns = 21;

std::string CliFailure(const bench::CCliChild& cli, const bench::CCliChild::Exit& exit, const std::string& step) {
    const std::string errors = cli.Errors();
    return step + ": meter-cli ended with status " + std::to_string(exit.status) +
           (errors.empty() ? std::string() : "; it says: " + errors);
}

// `meter-cli sweep -n 0` until Ctrl+C: its result lines counted as they come, the cycles on the line beside
// them, and its CPU share from the kernel's count for it.
void MeasureCliSweep(const Options& options, const testsupport::TempFolder& folder) {
    const std::string step = "meter-cli sweep";
    double sweepsPerSecond = 0;
    double cyclesPerSecond = 0;
    double cpuShare = 0;
    {
        const CSimulatorChild simulator({"--baud", "0"});
        const std::filesystem::path settingsFile = folder / "cli-unpaced.ini";
        (void)MeterSettings(simulator, settingsFile);
        bench::CCliChild cli({"sweep", "-n", "0", "--settings", settingsFile.string()}, folder / "cli-sweep.err");
        const Clock::time_point patience = Clock::now() + kConnectPatience;
        (void)cli.ReadLine(patience, step + ", its header");
        (void)cli.ReadLine(patience, step + ", its first sweep");
        const std::optional<double> cpuBefore = bench::ProcessCpuSeconds(cli.Pid());
        const std::uint64_t bytesBefore = simulator.LineBytes();
        const Clock::time_point start = Clock::now();
        const std::size_t sweeps =
            cli.CountLinesUntil(start + std::chrono::duration_cast<Clock::duration>(Seconds(options.seconds)), step);
        const double seconds = Seconds(Clock::now() - start).count();
        const std::uint64_t bytesAfter = simulator.LineBytes();
        const std::optional<double> cpuAfter = bench::ProcessCpuSeconds(cli.Pid());
        if (!cpuBefore || !cpuAfter) throw CBenchFailure(step + ": cannot read meter-cli's CPU time");
        cli.Signal(SIGINT);
        const bench::CCliChild::Exit exit = cli.Wait(Clock::now() + kCliPatience, step + ", after Ctrl+C");
        if (exit.status != 0) throw CBenchFailure(CliFailure(cli, exit, step + ", after Ctrl+C"));
        sweepsPerSecond = static_cast<double>(sweeps) / seconds;
        cyclesPerSecond = static_cast<double>(bytesAfter - bytesBefore) / kSweepCycleBytes / seconds;
        cpuShare = 100 * (*cpuAfter - *cpuBefore) / seconds;
    }
    const double bare = MeasureBareClient(options);
    std::printf("%-*s%5.0f sweeps/s (%.0f cycles/s on the line); bare client %.0f cycles/s; ratio %.2f "
                "(meter-cli %.1f %% of a core)\n",
                kLabelWidth, "cli sweep unpaced:", sweepsPerSecond, cyclesPerSecond, bare, sweepsPerSecond / bare,
                cpuShare);
}

// The 24C256's block in the starting catalogue, which meter-cli is given too.
std::vector<std::uint8_t> StartingCatalogueBlock(const std::string& chip) {
    catalogue::CDataChips chips;
    if (const catalogue::CatalogueResult result = catalogue::LoadCatalogueFile(STARTING_CATALOGUE, chips); !result)
        throw CBenchFailure(std::string(STARTING_CATALOGUE) + ": " + catalogue::Describe(result));
    std::string name;
    const catalogue::ChipParams* params = chips.GetParams(chips.FindChip(chip), name);
    if (!params || chips.GetLength(chips.FindChip(chip)) != kChipBytes)
        throw CBenchFailure(std::string(STARTING_CATALOGUE) + " has no " + std::to_string(kChipBytes) + "-byte " + chip);
    return {params->bytes.begin(), params->bytes.end()};
}

// The image meter-cli writes onto a 24C256: varied bytes, in `file` and returned.
std::vector<std::uint8_t> WriteCliImage(const std::filesystem::path& file) {
    std::vector<std::uint8_t> pattern(kChipBytes);
    std::mt19937 random(11);
    for (std::uint8_t& byte : pattern) byte = static_cast<std::uint8_t>(random());
    if (fileio::WriteFileAtomically(file, std::string(pattern.begin(), pattern.end())))
        throw CBenchFailure("cannot write " + file.string());
    return pattern;
}

// `meter-cli write 24C256 FILE` over the paced line, from exec to exit, beside the bare client's same
// exchange on a simulator of its own.
void MeasureCliChipWrite(const testsupport::TempFolder& folder) {
    const std::string step = "meter-cli write";
    const std::filesystem::path imageFile = folder / "cli-image.bin";
    const std::vector<std::uint8_t> pattern = WriteCliImage(imageFile);
    const std::vector<std::uint8_t> block = StartingCatalogueBlock("24C256");

    double cliSeconds = 0;
    double cliCpu = 0;
    {
        const CSimulatorChild simulator({"--baud", std::to_string(kPacedBaud)});
        const std::filesystem::path settingsFile = folder / "cli-paced.ini";
        const settings::CProfile profile = MeterSettings(simulator, settingsFile);
        if (profile.WriteInt(commlink::kComSection, "BaudRate", kPacedBaud))
            throw CBenchFailure("cannot write " + settingsFile.string());
        bench::CCliChild cli({"write", "24C256", imageFile.string(), "--catalogue", STARTING_CATALOGUE, "--settings",
                              settingsFile.string()},
                             folder / "cli-write.err");
        const bench::CCliChild::Exit exit = cli.Wait(Clock::now() + std::chrono::seconds(60), step);
        if (exit.status != 0) throw CBenchFailure(CliFailure(cli, exit, step));
        cliSeconds = Seconds(exit.at - cli.Started()).count();
        cliCpu = exit.cpuSeconds;
    }
    const CSimulatorChild bareSimulator({"--baud", std::to_string(kPacedBaud)});
    const bench::BareChipResult bare = bench::RunBareChipWrite(bareSimulator.Device(), block, pattern);
    if (!bare.error.empty()) throw CBenchFailure("bare chip client: " + bare.error);
    std::printf("%-*s%5.2f s exec to exit; bare client %.2f s; ratio %.3f; wire %.2f s (meter-cli %.1f %% of a core)\n",
                kLabelWidth, "cli write+verify 32K:", cliSeconds, bare.seconds, cliSeconds / bare.seconds,
                WriteVerifyWireSeconds(kChipBytes), 100 * cliCpu / cliSeconds);
}

// One meter-cli writing and verifying a 24C256 on each of several instruments at once (`--port` given once
// an instrument), each simulator paced at 115200 baud with a chip image file of its own: from exec to exit,
// with meter-cli's CPU time over that wall time. One instrument and eight take three turns each, so that
// on a shared machine both meet the same load; each figure is the mean of its turns. The line is the limit
// for every session alike, so eight should take the time of one, and meter-cli, which waits on eight
// lines instead of one, should still spend most of that time asleep. Then once more on eight as a
// production line runs it: each chip its own serial number from one state file, each number in the log.
constexpr int kParallelInstruments = 8;
constexpr int kParallelTurns = 3;
constexpr double kParallelTimeTarget = 1.05;
constexpr double kParallelCpuTarget = 15;

// Where the serial numbers go: four bytes, least significant first, at the chip's start.
constexpr std::size_t kSerialBytes = 4;
constexpr std::uint32_t kFirstSerial = 1000;

struct ParallelWrite {
    double seconds = 0;
    double cpuSeconds = 0;
};

ParallelWrite RunParallelWrite(int instruments, bool serialNumbers, const std::vector<std::uint8_t>& pattern,
                               const std::filesystem::path& imageFile, const std::filesystem::path& settingsFile,
                               const testsupport::TempFolder& folder) {
    const std::string step = "meter-cli write on " + std::to_string(instruments) + " instruments" +
                             (serialNumbers ? " with serial numbers" : "");
    std::vector<std::filesystem::path> chips;
    std::vector<std::unique_ptr<CSimulatorChild>> simulators;
    std::vector<std::string> arguments{"write", "24C256", imageFile.string(), "--catalogue", STARTING_CATALOGUE,
                                       "--settings", settingsFile.string()};
    const std::filesystem::path stateFile = folder / "parallel.serial";
    const std::filesystem::path logFile = folder / "parallel-log.csv";
    if (serialNumbers) {
        std::filesystem::remove(stateFile);
        std::filesystem::remove(logFile);
        arguments.insert(arguments.end(), {"--serial", "0:" + std::to_string(kSerialBytes) + ":" + std::to_string(kFirstSerial),
                                           "--serial-state", stateFile.string(), "--log", logFile.string()});
    }
    for (int i = 0; i < instruments; ++i) {
        chips.push_back(folder / ("parallel-chip-" + std::to_string(i) + ".bin"));
        std::filesystem::remove(chips.back());
        simulators.push_back(std::make_unique<CSimulatorChild>(
            std::vector<std::string>{"--baud", std::to_string(kPacedBaud), "--chip-image", chips.back().string()}));
        arguments.insert(arguments.end(), {"--port", simulators.back()->Device()});
    }
    bench::CCliChild cli(arguments, folder / "cli-parallel.err");
    const bench::CCliChild::Exit exit = cli.Wait(Clock::now() + std::chrono::seconds(60), step);
    if (exit.status != 0) throw CBenchFailure(CliFailure(cli, exit, step));
    // A session that did less than its chip would make the figure look better than it is.
    const std::string image(pattern.begin(), pattern.end());
    std::vector<std::uint32_t> serials;
    for (const std::filesystem::path& chip : chips) {
        const std::optional<std::string> content = fileio::ReadWholeFile(chip);
        const std::size_t numberEnd = serialNumbers ? kSerialBytes : 0;
        if (!content || content->size() != image.size() ||
            content->compare(numberEnd, std::string::npos, image, numberEnd) != 0)
            throw CBenchFailure(step + ": " + chip.filename().string() + " does not hold the image");
        std::uint32_t serial = 0;
        for (std::size_t i = numberEnd; i-- > 0;) serial = serial << 8 | static_cast<std::uint8_t>((*content)[i]);
        serials.push_back(serial);
    }
    if (serialNumbers) {
        std::sort(serials.begin(), serials.end());
        if (std::adjacent_find(serials.begin(), serials.end()) != serials.end())
            throw CBenchFailure(step + ": two chips carry one serial number");
        const std::string log = fileio::ReadWholeFile(logFile).value_or("");
        std::size_t verified = 0;
        for (std::size_t at = log.find(",verified,"); at != std::string::npos; at = log.find(",verified,", at + 1))
            ++verified;
        if (verified != chips.size())
            throw CBenchFailure(step + ": " + logFile.filename().string() + " has " + std::to_string(verified) +
                                " verified chips of " + std::to_string(chips.size()));
    }
    return {Seconds(exit.at - cli.Started()).count(), exit.cpuSeconds};
}

void MeasureCliParallelWrite(const testsupport::TempFolder& folder) {
    const std::filesystem::path imageFile = folder / "parallel-image.bin";
    const std::vector<std::uint8_t> pattern = WriteCliImage(imageFile);
    const std::filesystem::path settingsFile = folder / "cli-parallel.ini";
    const settings::CProfile profile(settingsFile);
    if (profile.WriteInt(commlink::kComSection, "BaudRate", kPacedBaud))
        throw CBenchFailure("cannot write " + settingsFile.string());

    ParallelWrite one;
    ParallelWrite many;
    for (int turn = 0; turn < kParallelTurns; ++turn) {
        for (const auto& [instruments, sum] : {std::pair{1, &one}, std::pair{kParallelInstruments, &many}}) {
            const ParallelWrite run = RunParallelWrite(instruments, false, pattern, imageFile, settingsFile, folder);
            sum->seconds += run.seconds;
            sum->cpuSeconds += run.cpuSeconds;
        }
    }
    const auto average = [](double sum) { return sum / kParallelTurns; };
    std::printf("%-*s%5.2f s exec to exit, one instrument %.2f s; ratio %.3f (target at most %.2f); meter-cli "
                "%.1f %% of a core (target under %.0f %%), %.1f %% with one\n",
                kLabelWidth, ("cli " + std::to_string(kParallelInstruments) + " ports write 32K:").c_str(),
                average(many.seconds), average(one.seconds), many.seconds / one.seconds, kParallelTimeTarget,
                100 * many.cpuSeconds / many.seconds, kParallelCpuTarget, 100 * one.cpuSeconds / one.seconds);
    const ParallelWrite numbered =
        RunParallelWrite(kParallelInstruments, true, pattern, imageFile, settingsFile, folder);
    std::printf("%-*s%5.2f s exec to exit; ratio %.3f to one instrument without; meter-cli %.1f %% of a core\n",
                kLabelWidth, "  with serial numbers:", numbered.seconds, numbered.seconds / average(one.seconds),
                100 * numbered.cpuSeconds / numbered.seconds);
}

// `meter-cli identify` against the unpaced simulator, from exec to exit, run after run.
void MeasureCliIdentify(const testsupport::TempFolder& folder) {
    const std::string step = "meter-cli identify";
    const CSimulatorChild simulator({"--baud", "0"});
    const std::filesystem::path settingsFile = folder / "cli-identify.ini";
    (void)MeterSettings(simulator, settingsFile);
    std::vector<double> times;
    for (int run = 0; run < kIdentifyRuns; ++run) {
        bench::CCliChild cli({"identify", "--settings", settingsFile.string()}, folder / "cli-identify.err");
        const bench::CCliChild::Exit exit = cli.Wait(Clock::now() + kCliPatience, step);
        if (exit.status != 0) throw CBenchFailure(CliFailure(cli, exit, step));
        if (cli.Output().empty()) throw CBenchFailure(step + ": no identification on standard output");
        times.push_back(Seconds(exit.at - cli.Started()).count() * 1000);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-*s%5.1f ms median, %.1f ms slowest (%d runs, exec to exit)\n", kLabelWidth, "cli identify:",
                times[times.size() / 2], times.back(), kIdentifyRuns);
}

void MeasureCli(const Options& options, const testsupport::TempFolder& folder) {
    MeasureCliSweep(options, folder);
    MeasureCliIdentify(folder);
    // Last: on a machine busy enough to hold a reply past its 100 ms limit the write loses the link and
    // stops the benchmark.
    MeasureCliChipWrite(folder);
    MeasureCliParallelWrite(folder);
}

// ---- program --------------------------------------------------------------------------------------------

void Usage() {
    std::fprintf(stderr, "usage: meter-bench [--seconds N] [--cli-only | --unpaced-only | --ports-only]\n"
                         "                   [--draw-on offscreen|xvfb]\n"
                         "  N seconds a figure, 20 by default; --cli-only: meter-cli's figures alone; --unpaced-only:\n"
                         "  the unpaced sweep beside the bare client alone; --ports-only: meter-cli writing on eight\n"
                         "  instruments beside one, alone; --draw-on: draw offscreen, or on an Xvfb started for the run\n"
                         "  (by default on $DISPLAY, offscreen without one)\n");
}

std::optional<Options> ReadOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            options.seconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(options.seconds > 0 && options.seconds <= 3600)) return std::nullopt;
        } else if (argument == "--cli-only") {
            options.cliOnly = true;
        } else if (argument == "--unpaced-only") {
            options.unpacedOnly = true;
        } else if (argument == "--ports-only") {
            options.portsOnly = true;
        } else if (argument == "--draw-on" && i + 1 < argc) {
            const std::string display = argv[++i];
            if (display == "offscreen")
                options.display = DrawOn::Offscreen;
            else if (display == "xvfb")
                options.display = DrawOn::Xvfb;
            else
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (int{options.cliOnly} + int{options.unpacedOnly} + int{options.portsOnly} > 1) return std::nullopt;
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = ReadOptions(argc, argv);
    if (!options) {
        Usage();
        return 2;
    }
    // The figures of meter and the bare client's, each after at most a few bounded steps, and the PROG page's
    // transfers, which take about 45 s; meter-cli's two sweep figures, its chip write and the bare client's
    // (about 13 s), its identify runs, and its writes on one and on eight instruments (about 50 s).
    const auto figures = std::chrono::seconds(static_cast<long>(9 * options->seconds) + 180);
    bench::EndSimulatorsWithTheProgram(figures + std::chrono::seconds(120));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    std::optional<bench::CXvfbChild> xvfb;
    try {
        if (options->display == DrawOn::Xvfb) xvfb.emplace();
    } catch (const CBenchFailure& failure) {
        std::fprintf(stderr, "meter-bench: %s\n", failure.what());
        return 1;
    }
    if (xvfb) {
        qputenv("DISPLAY", xvfb->Display().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (options->display == DrawOn::Offscreen ||
               (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    control::CMeterApp application(argc, argv);
    std::printf("%-*s%g s a figure, Qt platform %s%s, %ld cores, load %s\n", kLabelWidth, "conditions:",
                options->seconds, qPrintable(QApplication::platformName()),
                xvfb ? (" on Xvfb " + xvfb->Display()).c_str() : "", ::sysconf(_SC_NPROCESSORS_ONLN),
                bench::LoadAverages().c_str());
    try {
        const testsupport::TempFolder folder;
        WriteBenchCatalogue(folder.Path());
        const testsupport::CWorkingFolder working(folder.Path());
        const pid_t xServer = xvfb ? xvfb->Pid() : 0;
        if (options->unpacedOnly) {
            MeasureUnpacedLine(*options, folder, xServer);
        } else if (options->portsOnly) {
            MeasureCliParallelWrite(folder);
        } else {
            if (!options->cliOnly) {
                MeasurePacedLine(*options, folder);
                MeasureAfterDeviceGone(*options, folder);
                MeasureAnalysisWindow(*options, folder);
                MeasureCounting(*options, folder);
                MeasureUnpacedLine(*options, folder, xServer);
                MeasureProgrammer(folder);
            }
            MeasureCli(*options, folder);
        }
    } catch (const CBenchFailure& failure) {
        std::fprintf(stderr, "meter-bench: %s\n", failure.what());
        return 1;
    }
    std::printf("%-*s%s\n", kLabelWidth, "load after:", bench::LoadAverages().c_str());
    return 0;
}
