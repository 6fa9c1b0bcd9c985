// project
#include "link/comm_link.h"
#include "recording_events.h"
#include "link/serial_port.h"

// standard
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using commlink::CCommLink;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing_support::RecordingEvents;
using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

struct PieceCase {
    std::size_t length;
    std::size_t piece;
};

TEST(CommLink, ReplyArrivingInPiecesIsGatheredWholeAndPostedOnce) {
    const PieceCase cases[] = {
        {3, 1},
        {1024, 300},
        // A paced line wakes the receive thread for every byte: the lamp still changes just twice.
        {1024, 1},
        {CCommLink::MAX_REPLY_LENGTH, CCommLink::READ_CHUNK},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length) + " in pieces of " + std::to_string(c.piece));
        RecordingEvents events;
        CCommLink link(events);
        const Bytes reply = Pattern(c.length);
        link.ExpectReply(static_cast<std::uint16_t>(c.length));
        for (std::size_t start = 0; start < reply.size(); start += c.piece) {
            EXPECT_EQ(events.Count("response"), 0) << "before the piece at " << start;
            const std::size_t end = std::min(reply.size(), start + c.piece);
            link.TakeReceivedBytes(std::span(reply).subspan(start, end - start));
        }
        EXPECT_THAT(events.Log(), ElementsAre("Data RX green", "response", "Data RX red"));
        EXPECT_THAT(link.Reply(), ElementsAreArray(reply));
    }
}

TEST(CommLink, BytesBeyondTheExpectedCountAreDropped) {
    RecordingEvents events;
    CCommLink link(events);
    link.ExpectReply(3);
    link.TakeReceivedBytes(Bytes{0x11});
    link.TakeReceivedBytes(Bytes{0x22, 0x33, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5});
    EXPECT_EQ(events.Count("response"), 1);
    EXPECT_THAT(link.Reply(), ElementsAre(0x11, 0x22, 0x33));

    // The five extra bytes must not turn up at the start of the next reply either.
    link.ExpectReply(2);
    link.TakeReceivedBytes(Bytes{0x44, 0x55});
    EXPECT_EQ(events.Count("response"), 2);
    EXPECT_THAT(link.Reply(), ElementsAre(0x44, 0x55));
}

TEST(CommLink, BytesWhileNothingIsExpectedAreDroppedAndLeaveTheReplyAlone) {
    RecordingEvents events;
    CCommLink link(events);
    link.TakeReceivedBytes(Bytes{0x01, 0x02});
    EXPECT_THAT(link.Reply(), IsEmpty());
    EXPECT_THAT(events.Log(), ElementsAre("Data RX green"));

    link.ExpectReply(2);
    link.TakeReceivedBytes(Bytes{0xA0, 0xA1});
    link.TakeReceivedBytes(Bytes{0x99, 0x98, 0x97});
    EXPECT_THAT(link.Reply(), ElementsAre(0xA0, 0xA1));
    EXPECT_EQ(events.Count("response"), 1);

    link.ExpectReply(0);
    link.TakeReceivedBytes(Bytes{0x99});
    EXPECT_THAT(link.Reply(), IsEmpty());
    EXPECT_EQ(events.Count("response"), 1);
}

// A connect that waits for the line to fall quiet expects nothing and goes by SinceLastByte: the bytes it
// drops must count as bytes that came.
TEST(CommLink, BytesDroppedWhileNothingIsExpectedStillCountAsTheLatest) {
    RecordingEvents events;
    CCommLink link(events);
    link.ExpectReply(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(link.SinceLastByte(), std::chrono::milliseconds(100));
    link.TakeReceivedBytes(Bytes{0x5A});
    EXPECT_LT(link.SinceLastByte(), std::chrono::milliseconds(100));
    EXPECT_THAT(link.Reply(), IsEmpty());
}

TEST(CommLink, SendByteWithoutAUsablePortBeepsForEachByteAndTurnsErrorRed) {
    // A port whose open failed must count as no port at all.
    const std::unique_ptr<commlink::CSerialPort> failedPort =
        std::make_unique<commlink::CSerialPort>("/nonexistent/ttyMeter");
    for (commlink::CSerialPort* port : {static_cast<commlink::CSerialPort*>(nullptr), failedPort.get()}) {
        SCOPED_TRACE(port ? "failed port" : "no port");
        RecordingEvents events;
        CCommLink link(events);
        link.AttachPort(port);
        for (const std::uint8_t byte : {0x80, 0x81, 0x82}) EXPECT_FALSE(link.SendByte(byte));
        // "Error" turns red with the first byte and stays red; the owner is not told again.
        const std::vector<std::string> perByte = {"Data TX green", "beep", "Data TX red"};
        std::vector<std::string> expected = perByte;
        expected.push_back("Error red");
        for (int i = 1; i < 3; ++i) expected.insert(expected.end(), perByte.begin(), perByte.end());
        EXPECT_EQ(events.Log(), expected);
    }
}

TEST(CommLink, HeldBytesThatCannotGoOutBeepOnceAtTheFlush) {
    const std::unique_ptr<commlink::CSerialPort> failedPort =
        std::make_unique<commlink::CSerialPort>("/nonexistent/ttyMeter");
    RecordingEvents events;
    CCommLink link(events);
    link.AttachPort(failedPort.get());
    link.HoldOutput();
    for (const std::uint8_t byte : {0x80, 0x81, 0x82}) EXPECT_TRUE(link.SendByte(byte));
    EXPECT_THAT(events.Log(), IsEmpty());
    EXPECT_FALSE(link.FlushOutput());
    EXPECT_THAT(events.Log(), ElementsAre("Data TX green", "Data TX red", "beep", "Error red"));
    // They were told lost once: the next flush has nothing to send.
    EXPECT_TRUE(link.FlushOutput());
}

TEST(CommLink, LampChangesAreDroppedWhenTheLampShowsThatColourAlready) {
    RecordingEvents events;
    CCommLink link(events);
    link.ShowLamp(commlink::Lamp::Error, commlink::LampColour::Green);  // green from the start
    link.ShowLamp(commlink::Lamp::Connect, commlink::LampColour::Green);
    link.ShowLamp(commlink::Lamp::Connect, commlink::LampColour::Green);
    link.ShowLamp(commlink::Lamp::Error, commlink::LampColour::Red);
    link.ShowLamp(commlink::Lamp::Error, commlink::LampColour::Green);
    EXPECT_THAT(events.Log(), ElementsAre("Connect green", "Error red", "Error green"));
}

// The window thread replaces the exchange (Connect or READ pressed) while the receive thread is in the middle
// of storing a long reply: the receive thread must not write the old exchange's progress over the new one,
// or the new exchange would wait for bytes that never come.
TEST(CommLink, NewExchangeSetUpWhileBytesArriveIsNotUndone) {
    RecordingEvents events;
    CCommLink link(events);
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        const Bytes chunk(CCommLink::READ_CHUNK, 0xEE);
        while (!stop.load()) link.TakeReceivedBytes(chunk);
    });
    constexpr int kTries = 400;
    int completed = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        (void)link.ExpectReply(static_cast<std::uint16_t>(CCommLink::MAX_REPLY_LENGTH));
        while (link.RxPos() == 0) std::this_thread::yield();
        const std::uint32_t replacing = link.ExpectReply(5);
        if (!events.WaitForExchange(replacing)) break;
        ++completed;
    }
    stop = true;
    receiver.join();
    EXPECT_EQ(completed, kTries);
}

// A window thread quick enough to answer a completed reply, setting up the next exchange, before the
// receive thread has gone on from the bytes that completed it.
class CAnsweringEvents final : public commlink::CCommEvents {
public:
    CCommLink* link = nullptr;
    std::uint16_t nextReply = 0;

    void PostCommResponse(std::uint32_t) override {
        if (nextReply != 0) link->ExpectReply(std::exchange(nextReply, 0));
    }
    void ShowLamp(commlink::Lamp, commlink::LampColour) override {}
    void Beep() override {}
    void PostDeviceLost() override {}
};

// What the receive thread lets gather before its next read depends on it: bytes that completed their
// reply have nothing more to wait for, even when the next exchange's long reply is already expected.
TEST(CommLink, BytesTakenTellWhatTheirOwnReplyStillMisses) {
    CAnsweringEvents events;
    CCommLink link(events);
    events.link = &link;
    EXPECT_EQ(link.TakeReceivedBytes(Bytes{0x01}), 0) << "nothing expected";
    link.ExpectReply(4);
    EXPECT_EQ(link.TakeReceivedBytes(Bytes{0x01}), 3);
    events.nextReply = 1024;
    EXPECT_EQ(link.TakeReceivedBytes(Bytes{0x02, 0x03, 0x04, 0x05}), 0);
    EXPECT_EQ(link.Expected(), 1024);
    EXPECT_EQ(link.TakeReceivedBytes(Pattern(100)), 924);
}

}  // namespace
