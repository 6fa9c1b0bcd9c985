// Speed of the link against the unpaced simulated instrument:
//  1. hello round trips per second through the serial port and the receive thread alone;
//  2. the main window's turnaround in the sweep cycle: from the last byte of a sample block leaving the
//     instrument to the next sweep set-up command arriving there, over many cycles, read from the
//     simulator's transcript.
//
//   link-benchmark [round trips] [sweep cycles]

#include "link/comm_events.h"
#include "link/comm_link.h"
#include "link/comm_thread.h"
#include "control/ui/meter_dlg.h"
#include "protocol/protocol.h"
#include "link/serial_port.h"
#include "support/temp_folder.h"
#include "benchmarks/simulator_child.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

// Carries the count of responses from the receive thread to the benchmark's thread.
// PostCommResponse adds one to a running total that is never reset, and WaitFor blocks until that
// total reaches the number asked for. The other events do nothing, as no window is attached here.
class CResponseWaiter final : public commlink::CCommEvents {
public:
    void PostCommResponse(std::uint32_t) override {
        {
            // The lock ends before the notify, so the woken waiter does not at once block on a
            // mutex still held here.
            const std::lock_guard lock(m_mutex);
            ++m_responses;
        }
        m_changed.notify_one();
    }
    void ShowLamp(commlink::Lamp, commlink::LampColour) override {}
    void Beep() override {}
    void PostDeviceLost() override {}
    // `count` is a total since construction, not a number of further responses. The predicate is
    // tested before sleeping, so a response that came before the call is not missed. Returns false
    // when five seconds pass without reaching it.
    bool WaitFor(long count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_responses >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long m_responses = 0;
};

// Has one hello in flight at a time, so the figure is latency and not throughput of queued
// commands. A missing reply ends the run without a rate.
void HelloRoundTrips(int count) {
    const bench::CSimulatorChild simulator({});
    CResponseWaiter events;
    commlink::CCommLink link(events);
    commlink::CSerialPort port(simulator.Device().c_str());
    (void)port.SetBaudRate(115200);
    (void)port.SetHandshake(0, 100, 100, 0x11, 0x13);
    link.AttachPort(&port);
    commlink::CommThreadParam param{&port, &link};
    if (!port.StartThread(commlink::CommThread, &param)) return;

    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= count; ++i) {
        // Set before the byte goes out, because the reply can arrive on the receive thread before
        // SendByte returns.
        link.ExpectReply(1);
        (void)link.SendByte(protocol::CMD_HELLO);
        if (!events.WaitFor(i)) {
            std::printf("hello round trips: no reply after %d\n", i - 1);
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("hello round trips: %d in %.3f s = %.0f per second (%.1f us each)\n", count, seconds,
                count / seconds, seconds / count * 1e6);
    // The port is declared after the link and so is destroyed first; detaching keeps the link from
    // holding a pointer to it.
    link.AttachPort(nullptr);
}

struct TranscriptLine {
    double seconds;
    bool fromInstrument;
    std::vector<int> bytes;
};

// Parses the whole file afresh on each call; a file that cannot be opened gives an empty list.
// Joining makes the entries alternate in direction, so a 1024-byte block folded into 32 lines
// comes back as one entry.
std::vector<TranscriptLine> ReadTranscript(const std::filesystem::path& file) {
    std::vector<TranscriptLine> lines;
    std::ifstream in(file);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        TranscriptLine line;
        std::string direction;
        if (!(fields >> line.seconds >> direction)) continue;
        if (direction != "PC>SIM" && direction != "SIM>PC") continue;
        line.fromInstrument = direction == "SIM>PC";
        std::string hex;
        while (fields >> hex) line.bytes.push_back(std::stoi(hex, nullptr, 16));
        // The transcript folds long bursts into lines of 32 bytes; join them again, keeping the time of
        // the burst's last line.
        if (!lines.empty() && lines.back().fromInstrument == line.fromInstrument) {
            lines.back().bytes.insert(lines.back().bytes.end(), line.bytes.begin(), line.bytes.end());
            lines.back().seconds = line.seconds;
            continue;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void SweepTurnaround(int argc, char** argv, int cycles) {
    // Declared first so that it is destroyed last, after the simulator and the window that use
    // files in it.
    testsupport::TempFolder folder;
    const auto transcript = folder / "transcript.txt";
    const bench::CSimulatorChild simulator({"--transcript", transcript.string()});

    QApplication application(argc, argv);
    control::CMeterDlg dialog{simulator.MeterSettings(folder / "meter.ini")};
    dialog.SelectPage(control::PAGE_AFM);
    dialog.OnConnect();

    // Each sample block in the transcript ends a cycle; run until enough have gone by.
    QElapsedTimer clock;
    clock.start();
    long blocks = 0;
    QElapsedTimer sinceCount;
    sinceCount.start();
    // One block more than asked for, since the newest may not have its following command yet: 1000
    // cycles wait for 1001 blocks. After 120 s the figures come from whatever was recorded.
    while (blocks < cycles + 1 && clock.elapsed() < 120000) {
        application.processEvents(QEventLoop::AllEvents, 50);
        // Parsing runs on the window's own thread and holds up its events, so it is done only
        // twice a second. The run may therefore overshoot the requested cycles.
        if (sinceCount.elapsed() >= 500) {
            sinceCount.restart();
            const std::vector<TranscriptLine> lines = ReadTranscript(transcript);
            blocks = std::count_if(lines.begin(), lines.end(),
                                   [](const TranscriptLine& line) { return line.fromInstrument && line.bytes.size() >= 1024; });
        }
    }
    const double elapsed = clock.elapsed() / 1000.0;

    // Turnaround: a block's last byte leaving the instrument to the next byte from the meter.
    std::vector<double> turnarounds;
    // Read again, as the transcript may have grown since the last count.
    const std::vector<TranscriptLine> lines = ReadTranscript(transcript);
    // Written as `i + 1 <` because `size() - 1` would wrap round on an empty list.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].fromInstrument || lines[i].bytes.size() < 1024) continue;
        for (size_t j = i + 1; j < lines.size(); ++j) {
            if (!lines[j].fromInstrument) {
                turnarounds.push_back((lines[j].seconds - lines[i].seconds) * 1e6);
                break;
            }
        }
    }
    // Also guards `at` and `back()` below, which need at least one value.
    if (turnarounds.empty()) {
        std::printf("sweep turnaround: no cycles\n");
        return;
    }
    std::sort(turnarounds.begin(), turnarounds.end());
    // Relies on the sorted order and rounds the index down: of 1000 values, 0.5 picks index 499
    // and 0.99 picks index 989.
    const auto at = [&](double fraction) { return turnarounds[static_cast<size_t>(fraction * (turnarounds.size() - 1))]; };
    std::printf("sweep turnaround over %zu cycles: median %.0f us, 99th percentile %.0f us, max %.0f us "
                "(%.0f cycles per second)\n",
                turnarounds.size(), at(0.5), at(0.99), turnarounds.back(), blocks / elapsed);
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int roundTrips = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 1000;
    try {
        HelloRoundTrips(roundTrips);
        SweepTurnaround(argc, argv, cycles);
    } catch (const bench::CBenchFailure& failure) {
        std::fprintf(stderr, "link-benchmark: %s\n", failure.what());
        return 1;
    }
    return 0;
}
