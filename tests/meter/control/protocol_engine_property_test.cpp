// The state machine under random orders of events: after every one of them it must still be waiting with
// its timer running or be in a state that waits for nothing, so that no order of replies, expiries and
// clicks leaves the link frozen. The sequences come from fixed seeds; a sequence that breaks a rule is cut
// down to the events that still break it and shown.

// Project
#include "session/protocol_engine.h"
#include "fake_protocol_host.h"
#include "protocol/protocol.h"

// Standard
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace control {
namespace {

using namespace protocol;
using Bytes = std::vector<std::uint8_t>;

constexpr int kSequences = 1000;
constexpr int kEventsPerSequence = 80;

enum class Kind {
    Reply,          // bytes from the instrument for the exchange waited for
    QueuedReply,    // the same, its notice left waiting in the window's queue
    DeliverQueued,  // the window's queue runs
    StaleNotice,    // a notice of an exchange that a newer one replaced
    Advance,        // the clock runs on by `amount` ms
    Expire,         // the clock runs to the timer's expiry
    Connect,
    FailedConnect,  // the port cannot be opened
    Page,           // `amount` is the page shown
    ChipRead,
    ChipWrite,
    Upgrade,
    Close,
};

// One event; `amount` and `pick` choose among what the event can be once the machine's state is known,
// so that a sequence replays the same and stays meaningful when events are taken out of it.
struct Event {
    Kind kind;
    int amount = 0;
    std::uint32_t pick = 0;
};

std::string Describe(const Event& event) {
    std::ostringstream text;
    switch (event.kind) {
    case Kind::Reply: text << "reply " << event.amount << "/" << event.pick; break;
    case Kind::QueuedReply: text << "queued reply " << event.amount << "/" << event.pick; break;
    case Kind::DeliverQueued: text << "deliver queued"; break;
    case Kind::StaleNotice: text << "stale notice -" << event.amount; break;
    case Kind::Advance: text << "advance " << event.amount << " ms"; break;
    case Kind::Expire: text << "timer expires"; break;
    case Kind::Connect: text << "Connect"; break;
    case Kind::FailedConnect: text << "Connect, port fails"; break;
    case Kind::Page: text << "page " << event.amount; break;
    case Kind::ChipRead: text << "chip read " << event.amount; break;
    case Kind::ChipWrite: text << "chip write " << event.amount; break;
    case Kind::Upgrade: text << "upgrade " << event.amount; break;
    case Kind::Close: text << "close request"; break;
    }
    return text.str();
}

// The first bytes that lead somewhere in some state; a reply starts with one of them or with any byte.
constexpr std::uint8_t kMeaningfulBytes[] = {REPLY_HELLO, REPLY_COUNTER_SETUP, REPLY_SWEEP_SETUP, REPLY_CHIP_SETUP,
                                             REPLY_UPGRADE, REPLY_NEXT, REPLY_NEXT_LINE, REPLY_DONE,
                                             REPLY_UPGRADE_DONE, REPLY_UPGRADE_HALT};
// The first bytes that lead on from `state`, the most frequent first; empty where any reply does.
std::vector<std::uint8_t> RightFirstBytes(State state) {
    switch (state) {
    case State::Hello: return {REPLY_HELLO};
    case State::CounterSetup: return {REPLY_COUNTER_SETUP};
    case State::SweepSetup: return {REPLY_SWEEP_SETUP};
    case State::ChipReadSetup:
    case State::ChipWriteSetup: return {REPLY_CHIP_SETUP};
    case State::UpgradeRequest: return {REPLY_UPGRADE};
    case State::ChipWriteData: return {REPLY_NEXT, REPLY_NEXT, REPLY_NEXT, REPLY_DONE};
    case State::UpgradeTransfer:
        return {REPLY_NEXT, REPLY_NEXT_LINE, REPLY_NEXT, REPLY_DONE, REPLY_UPGRADE_DONE, REPLY_UPGRADE_HALT};
    default: return {};
    }
}

constexpr int kTimes[] = {1, 99, 100, 199, 200, 499, 500, 1999, 2000, 2052, 10500};

std::vector<Event> Generate(std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto below = [&](int bound) { return static_cast<int>(random() % static_cast<std::uint32_t>(bound)); };
    std::vector<Event> events;
    for (int index = 0; index < kEventsPerSequence; ++index) {
        Event event{Kind::Reply, 0, static_cast<std::uint32_t>(random())};
        const int roll = below(100);
        // Replies most often, as on the line; the clock and clicks now and then.
        if (roll < 45) {
            event = {Kind::Reply, below(4) == 0 ? 1 : 0, event.pick};  // 0: the whole reply, 1: a part
        } else if (roll < 50) {
            event = {Kind::QueuedReply, below(2), event.pick};
        } else if (roll < 53) {
            event.kind = Kind::DeliverQueued;
        } else if (roll < 56) {
            event = {Kind::StaleNotice, 1 + below(3)};
        } else if (roll < 64) {
            event = {Kind::Advance, below(3) == 0 ? below(3000) : kTimes[below(std::size(kTimes))]};
        } else if (roll < 70) {
            event.kind = Kind::Expire;
        } else if (roll < 78) {
            event.kind = Kind::Connect;
        } else if (roll < 79) {
            event.kind = Kind::FailedConnect;
        } else if (roll < 87) {
            event = {Kind::Page, below(4)};
        } else if (roll < 91) {
            event = {Kind::ChipRead, below(4)};
        } else if (roll < 95) {
            event = {Kind::ChipWrite, below(4)};
        } else if (roll < 98) {
            event = {Kind::Upgrade, below(3)};
        } else {
            event.kind = Kind::Close;
        }
        events.push_back(event);
    }
    return events;
}

// A chip set-up block: the usual one, or one too long for its length byte, which is never sent.
Bytes ChipBlock(int amount) {
    if (amount == 3) return Bytes(300, 0x11);
    return {0x80, 0x10, 0x00, 0x01, 0x20, 0x10, 0x10, 0x08, 0xA0, 0x00, 0x10, 0x00};
}

Bytes FirmwareImage(int amount) {
    static const std::string images[] = {":10AA\r\n:20BB\r\n:00FF\r\n", ":10AA", ""};
    return Bytes(images[amount].begin(), images[amount].end());
}

// What the machine's state looks like from outside, for a notice that must change nothing.
struct Outside {
    State state;
    std::optional<long long> timerDue;
    std::size_t wireBytes;
    bool progressOpen;
    std::string status;
    std::uint32_t exchange;
    bool operator==(const Outside&) const = default;
};

class Run {
public:
    explicit Run(std::size_t chipBytes) {
        host.engine = &engine;
        host.programmer.buffer.assign(chipBytes, 0x5A);
    }

    // Applies the event and returns what rule it broke, if any.
    std::optional<std::string> Apply(const Event& event) {
        Outside before = Look();
        switch (event.kind) {
        case Kind::Reply:
        case Kind::QueuedReply:
            // Nothing comes in over a closed port.
            if (host.portOpen) Receive(event);
            break;
        case Kind::DeliverQueued: host.DeliverQueuedNotices(); break;
        case Kind::StaleNotice:
            // Exchanges are numbered from 1.
            if (host.exchange > static_cast<std::uint32_t>(event.amount)) {
                engine.OnCommResponse(host.exchange - static_cast<std::uint32_t>(event.amount));
                if (Look() != before) return "a notice of a replaced exchange changed the machine";
            }
            break;
        case Kind::Advance: {
            // Each expiry of the timer on the way is an event of its own.
            const long long end = host.now + event.amount;
            while (host.TimerRunning() && *host.timerDue <= end) {
                before = Look();
                host.Advance(static_cast<int>(host.TimerLeft()));
                if (std::optional<std::string> rule = Broken(before)) return rule;
            }
            host.Advance(static_cast<int>(end - host.now));
            break;
        }
        case Kind::Expire:
            if (host.TimerRunning()) host.Advance(static_cast<int>(host.TimerLeft()));
            break;
        case Kind::Close: engine.OnCloseRequest(); break;
        default:
            // The progress window disables the main window: no click reaches it while it is open.
            if (!host.progressOpen) Click(event);
            break;
        }
        return Broken(before);
    }
    [[nodiscard]] bool Ended() const { return host.ended; }

private:
    void Receive(const Event& event) {
        if (host.expected == 0) return;
        std::mt19937 random(event.pick);
        const std::size_t whole = host.expected;
        const std::size_t length = event.amount == 0 || whole == 1 ? whole : 1 + random() % (whole - 1);
        Bytes bytes(length);
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
        // Mostly the byte that leads on, else one that leads on elsewhere or any byte.
        const std::vector<std::uint8_t> right = RightFirstBytes(engine.GetState());
        const std::uint32_t choice = random() % 10;
        if (choice < 7 && !right.empty())
            bytes[0] = right[random() % right.size()];
        else if (choice < 9)
            bytes[0] = kMeaningfulBytes[random() % std::size(kMeaningfulBytes)];
        host.queueNotices = event.kind == Kind::QueuedReply;
        host.Receive(bytes);
        host.queueNotices = false;
    }
    void Click(const Event& event) {
        switch (event.kind) {
        case Kind::Connect: engine.OnConnect(); break;
        case Kind::FailedConnect:
            host.openSucceeds = false;
            engine.OnConnect();
            host.openSucceeds = true;
            break;
        case Kind::Page:
            host.shownPage = static_cast<MeterPage>(event.amount);
            engine.SetPage(host.shownPage);
            break;
        case Kind::ChipRead: engine.OnChipRead(ChipBlock(event.amount)); break;
        case Kind::ChipWrite: engine.OnChipWrite(ChipBlock(event.amount)); break;
        case Kind::Upgrade: engine.OnFwUpgrade(FirmwareImage(event.amount)); break;
        default: break;
        }
    }
    [[nodiscard]] Outside Look() const {
        return {engine.GetState(), host.timerDue, host.wire.size(), host.progressOpen, host.status, host.exchange};
    }
    [[nodiscard]] std::optional<std::string> Broken(const Outside& before) const {
        const State state = engine.GetState();
        if (host.ended) return std::nullopt;
        // Idle and UpgradeFailed wait for nothing; with the port closed ("No device", or never connected)
        // nothing can come, and Connect starts over. Every other state ends only through its timer.
        const bool waitsForNothing = state == State::Idle || state == State::UpgradeFailed || !host.portOpen;
        if (!host.TimerRunning() && (!waitsForNothing || state == State::Closing))
            return "waits with no timer running";
        if (host.exchange > before.exchange + 1) return "more than one exchange started by one event";
        if (host.progressOpen && state != State::ChipWriteData && state != State::UpgradeTransfer &&
            state != State::UpgradeDone)
            return "progress window open outside a chip write or an upgrade";
        if (host.status == "No device" && (host.portOpen || host.progressOpen))
            return "port or progress window open after \"No device\"";
        return std::nullopt;
    }

    testing::FakeProtocolHost host;
    CProtocolEngine engine{host};
};

struct Failure {
    std::size_t at;
    std::string rule;
};

std::optional<Failure> FirstFailure(const std::vector<Event>& events, std::size_t chipBytes) {
    Run run(chipBytes);
    for (std::size_t index = 0; index < events.size() && !run.Ended(); ++index) {
        if (std::optional<std::string> rule = run.Apply(events[index])) return Failure{index, *rule};
    }
    return std::nullopt;
}

// Takes out events one at a time while the sequence still breaks the same rule.
std::vector<Event> Shrink(std::vector<Event> events, std::size_t chipBytes, const std::string& rule) {
    events.resize(FirstFailure(events, chipBytes)->at + 1);
    for (bool shorter = true; shorter;) {
        shorter = false;
        for (std::size_t index = 0; index < events.size(); ++index) {
            std::vector<Event> fewer = events;
            fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(index));
            const std::optional<Failure> failure = FirstFailure(fewer, chipBytes);
            if (failure && failure->rule == rule) {
                fewer.resize(failure->at + 1);
                events = fewer;
                shorter = true;
                break;
            }
        }
    }
    return events;
}

TEST(ProtocolEngineProperty, EveryEventOrderLeavesTheMachineWaitingWithATimerOrForNothing) {
    long long events = 0;
    for (std::uint32_t seed = 1; seed <= kSequences; ++seed) {
        const std::vector<Event> sequence = Generate(seed);
        const std::size_t chipBytes = seed % 4 == 0 ? 0 : 16 + seed % 48;
        events += static_cast<long long>(sequence.size());
        const std::optional<Failure> failure = FirstFailure(sequence, chipBytes);
        if (!failure) continue;
        std::ostringstream shown;
        for (const Event& event : Shrink(sequence, chipBytes, failure->rule)) shown << "\n  " << Describe(event);
        ADD_FAILURE() << failure->rule << " (seed " << seed << ", chip of " << chipBytes << " bytes), after:"
                      << shown.str();
        return;
    }
    std::printf("%d sequences, %lld events\n", kSequences, events);
}

}  // namespace
}  // namespace control
