#pragma once

// A host for the state machine on a virtual clock: the wire is a byte log, replies are fed in by the
// test, and the one timer fires when the test advances the clock.

#include "session/protocol_engine.h"
#include "session/protocol_host.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace control::testing {

class FakeCounterPage : public ICounterPageData {
public:
    int gate = 0;
    int input = 0;
    std::vector<std::uint8_t> stored;
    // The gate and input that came with the stored count.
    std::pair<int, int> measuredWith{-1, -1};
    // Not owned, and needed before ShowFrequency is called; FakeProtocolHost points it at its own
    // log.
    std::vector<std::string>* log = nullptr;
    // Called once the count is stored: a host that has what it wanted may change the page there.
    std::function<void()> onStored;
    [[nodiscard]] int GateIndex() const override { return gate; }
    [[nodiscard]] int InputIndex() const override { return input; }
    void StoreCount(std::span<const std::uint8_t, 3> countBytes, std::uint8_t gateIndex,
                    std::uint8_t inputIndex) override {
        stored.assign(countBytes.begin(), countBytes.end());
        // These come from the engine, not from `gate` and `input` above, so a test can change the
        // page's choices during a measurement and see which ones the count was taken with.
        measuredWith = {gateIndex, inputIndex};
        if (onStored) onStored();
    }
    void ShowFrequency() override { log->push_back("ShowFrequency"); }
};

class FakeSweepPage : public ISweepPageData {
public:
    // Eight different values, so a swapped or dropped byte shows on the wire.
    std::array<std::uint8_t, 8> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<std::uint8_t> stored;
    std::vector<std::string>* log = nullptr;
    std::function<void()> onStored;
    [[nodiscard]] std::array<std::uint8_t, 8> SweepParameterBytes() const override { return bytes; }
    void StoreBlock(std::span<const std::uint8_t> samples) override {
        stored.assign(samples.begin(), samples.end());
        if (onStored) onStored();
    }
    void DrawResponse() override { log->push_back("DrawResponse"); }
};

class FakeProgrammerPage : public IProgrammerPageData {
public:
    std::vector<std::uint8_t> buffer;
    std::vector<std::string>* log = nullptr;
    std::function<void()> onVerify;
    // The span refers to the vector itself: give it the chip's size before a job and leave its
    // size alone until the job ends.
    [[nodiscard]] std::span<std::uint8_t> ChipBuffer() override { return buffer; }
    void OnReadDone() override { log->push_back("OnReadDone"); }
    void OnVerify() override {
        log->push_back("OnVerify");
        if (onVerify) onVerify();
    }
};

// Every part of the host in one object; it converts to the ProtocolHost a state machine is made with.
class FakeProtocolHost : public IProtocolTimer,
                         public IProtocolLink,
                         public IProtocolView,
                         public IShownPages,
                         public IWindowView {
public:
    // The pages keep pointers to this object's log, so a copy of the host would go on writing to
    // the original's.
    FakeProtocolHost() {
        counter.log = &log;
        sweep.log = &log;
        programmer.log = &log;
    }

    // Made into a state machine as the host it stands for.
    operator ProtocolHost() { return {*this, *this, *this, *this, this}; }

    // ---- what the test drives
    CProtocolEngine* engine = nullptr;
    bool openSucceeds = true;
    MeterPage shownPage = PAGE_NONE;
    std::function<void(int)> onProgressPosition;

    // Bytes from the instrument, gathered as the receive thread does; a complete reply is delivered at
    // once, or queued while `queueNotices` is set, as a notice waits in the window's queue.
    void Receive(std::vector<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes) {
            lastByteAt = now;
            if (expected == 0) continue;
            reply.push_back(byte);
            if (--expected != 0) continue;
            if (queueNotices)
                queuedNotices.push_back(exchange);
            else
                engine->OnCommResponse(exchange);
        }
    }
    void DeliverQueuedNotices() {
        for (std::uint32_t notice : std::exchange(queuedNotices, {})) engine->OnCommResponse(notice);
    }
    // Runs the clock forward, firing the periodic timer on the way.
    void Advance(int milliseconds) {
        const long long end = now + milliseconds;
        while (timerDue && *timerDue <= end) {
            now = *timerDue;
            timerDue = now + timerPeriod;
            engine->OnTimer();
        }
        now = end;
    }
    std::vector<std::uint8_t> TakeWire() { return std::exchange(wire, {}); }
    [[nodiscard]] bool TimerRunning() const { return timerDue.has_value(); }
    [[nodiscard]] long long TimerLeft() const { return timerDue ? *timerDue - now : -1; }

    // ---- what the test reads
    std::vector<std::uint8_t> wire;
    std::vector<std::uint8_t> reply;
    // Bytes still to come in the current exchange; it counts down to 0, which also means no reply
    // is awaited.
    std::uint16_t expected = 0;
    std::uint32_t exchange = 0;
    bool queueNotices = false;
    std::vector<std::uint32_t> queuedNotices;
    bool portOpen = false;
    int opens = 0;
    // True is green. The error lamp starts green and SendByte clears it when the port is closed.
    std::map<Lamp, bool> lamps{{Lamp::Connect, false}, {Lamp::DataTx, false}, {Lamp::DataRx, false}, {Lamp::Error, true}};
    bool configEnabled = true;
    std::string status;
    std::optional<commlink::LinkLoss> linkLoss;  // the last explanation of a lost link
    std::vector<std::string> messages;
    std::vector<std::string> log;
    bool progressOpen = false;
    std::string progressLabel;
    std::vector<int> progressPositions;
    std::pair<int, int> progressLimits{0, 100};
    bool ended = false;
    // Every change of GetMeasuring, in order.
    std::vector<Measuring> measuring;
    // Virtual milliseconds, moved by Advance alone.
    long long now = 0;
    long long lastByteAt = 0;
    std::optional<long long> timerDue;
    int timerPeriod = 0;

    FakeCounterPage counter;
    FakeSweepPage sweep;
    FakeProgrammerPage programmer;

    // ---- the host's parts
    bool OpenPort() override {
        if (!openSucceeds) return false;
        portOpen = true;
        ++opens;
        status = "COM1\r\n115200\r\n8 bit";
        return true;
    }
    void ClosePort() override { portOpen = false; }
    std::uint32_t ExpectReply(std::uint16_t count) override {
        reply.clear();
        lastByteAt = now;
        expected = count;
        return ++exchange;
    }
    void SendByte(std::uint8_t byte) override {
        if (portOpen) {
            wire.push_back(byte);
        } else {
            ++failedBytes;
            lamps[Lamp::Error] = false;
        }
    }
    [[nodiscard]] std::span<const std::uint8_t> Reply() const override { return reply; }
    [[nodiscard]] std::chrono::milliseconds SinceLastReplyByte() const override {
        return std::chrono::milliseconds{now - lastByteAt};
    }
    void PauseAfterLineByte() override { ++pauses; }
    // 115200 baud.
    [[nodiscard]] std::chrono::microseconds ByteTime() const override { return std::chrono::microseconds{86}; }
    void StartTimer(int milliseconds) override {
        timerPeriod = milliseconds;
        timerDue = now + milliseconds;
    }
    void StopTimer() override { timerDue.reset(); }
    void SetLamp(Lamp lamp, bool green) override { lamps[lamp] = green; }
    void EnableConfig(bool enabled) override { configEnabled = enabled; }
    void SetStatusText(const std::string& text) override { status = text; }
    void ShowIdentification(const std::string& text) override { status += "\r\n" + text; }
    void ExplainLinkLost(commlink::LinkLoss why) override { linkLoss = why; }
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        log.push_back("message " + text);
    }
    void ShowHelloWaits() override { log.push_back("hello waits"); }
    void ShowMeasuring(Measuring shown) override { measuring.push_back(shown); }
    void EndDialog() override { ended = true; }
    void ProgressOpen() override { progressOpen = true; }
    void ProgressClose() override { progressOpen = false; }
    void ProgressSetLimits(int lower, int upper) override { progressLimits = {lower, upper}; }
    void ProgressSetLabel(const std::string& text) override { progressLabel = text; }
    void ProgressSetPosition(int position) override {
        if (!progressOpen) log.push_back("position set on a closed progress window");
        progressPositions.push_back(position);
        if (onProgressPosition) onProgressPosition(position);
    }
    [[nodiscard]] ICounterPageData* CounterPage() override { return shownPage == PAGE_FREQ ? &counter : nullptr; }
    [[nodiscard]] ISweepPageData* SweepPage() override { return shownPage == PAGE_AFM ? &sweep : nullptr; }
    [[nodiscard]] IProgrammerPageData* ProgrammerPage() override {
        return shownPage == PAGE_PROG ? &programmer : nullptr;
    }

    int pauses = 0;
    int failedBytes = 0;
};

}  // namespace control::testing
