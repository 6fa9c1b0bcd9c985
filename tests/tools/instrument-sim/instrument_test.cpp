/*
 * Checks the instrument model's replies and their timing, with a driver object in place of a
 * serial line. A test builds an instrument, from a config or from defaults, sends command bytes
 * with Exchange and compares the bytes that come back; ReplyTime then tells how long that exchange
 * took. Settings made by one command act on later ones, so a setup goes before the read that
 * depends on it, and the upgrade command before its sync bytes. The sweep and loader fixtures hold
 * no state of their own: their static helpers run a whole dialogue against the instrument passed
 * in.
 */
#include "instrument-sim/instrument.h"
#include "instrument_driver.h"

#include "protocol/command_bytes.h"
#include "protocol/firmware_lines.h"
#include "protocol/protocol.h"
#include "protocol/reply_payloads.h"
#include "afm/sweep_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

using namespace std::chrono_literals;
using simtest::CInstrumentDriver;
using Bytes = std::vector<std::uint8_t>;

// The braces choose the vector's iterator-range constructor, so zero bytes inside the text are
// kept.
Bytes Text(std::string_view text) { return {text.begin(), text.end()}; }

TEST(InstrumentTest, HandshakeAndIdentification) {
    CInstrumentDriver instrument;
    // Bytes that open no command are line noise.
    EXPECT_EQ(instrument.Exchange({0x00, 0x55, 0xA0, 0x83, 0xFF}), Bytes{});
    EXPECT_EQ(instrument.Exchange({protocol::CMD_HELLO}), Bytes{protocol::REPLY_HELLO});
    // The explicit length 8 keeps the closing zero byte; a view made from the literal alone would
    // stop before it, at 7.
    EXPECT_EQ(instrument.Exchange({protocol::CMD_IDENTIFY}), Text(std::string_view("SIM 1.0\0", 8)));

    sim::InstrumentConfig config;
    config.identity = {'A', 'B', 'C', 0, 0, 0, 0, 0};
    CInstrumentDriver named(config);
    EXPECT_EQ(protocol::IdentificationText(named.Exchange({protocol::CMD_IDENTIFY})), "ABC");
}

// Eight combinations of gate and input. 123,456.7 Hz gives 1,234,567 periods in the 10 s of gate
// 0; input 1 divides by ten, and each further gate is ten times shorter. Gate 3 with input 1 gives
// 123.4567, and the part period is dropped.
TEST(InstrumentTest, CountsForEveryGateAndInputAfterTheGateTime) {
    sim::InstrumentConfig config;
    config.inputHz = 123'456.7;
    CInstrumentDriver instrument(config);
    struct Case {
        std::uint8_t gate;
        std::uint8_t input;
        std::uint32_t count;
    };
    const Case cases[] = {
        {0, 0, 1'234'567}, {0, 1, 123'456}, {1, 0, 123'456}, {1, 1, 12'345},
        {2, 0, 12'345},    {2, 1, 1'234},   {3, 0, 1'234},   {3, 1, 123},
    };
    for (const Case& test : cases) {
        const std::uint8_t gateInput = *protocol::GateInputByte(test.gate, test.input);
        ASSERT_EQ(instrument.Exchange({protocol::CMD_COUNTER_SETUP, gateInput}), Bytes{protocol::REPLY_COUNTER_SETUP});
        const Bytes count = instrument.Exchange({protocol::CMD_COUNTER_READ});
        // The size must be settled before the span is made: a span of fixed extent 3 over fewer
        // bytes is undefined behaviour. ASSERT leaves the test here, where EXPECT would go on.
        ASSERT_EQ(count.size(), protocol::COUNT_REPLY_BYTES);
        EXPECT_EQ(protocol::CountFromBytes(std::span<const std::uint8_t, 3>(count.data(), 3)), test.count)
            << "gate " << int(test.gate) << " input " << int(test.input);
        // Exact equality works because no baud rate is set here, so the bytes add no time to the
        // gate.
        EXPECT_EQ(instrument.ReplyTime(), protocol::COUNTER_GATES[test.gate].time);
    }
}

// A wandering input spreads the counts around the input frequency by about the wander.
TEST(InstrumentTest, AWanderingInputSpreadsTheCounts) {
    sim::InstrumentConfig config;
    config.inputHz = 1'000'000;
    config.inputWanderHz = 2;
    CInstrumentDriver instrument(config);
    // Gate 1 is open for one second on the undivided input, so 1 Hz of wander is one count and the
    // spread can be compared with inputWanderHz directly.
    const std::uint8_t oneSecond = *protocol::GateInputByte(1, 0);
    ASSERT_EQ(instrument.Exchange({protocol::CMD_COUNTER_SETUP, oneSecond}), Bytes{protocol::REPLY_COUNTER_SETUP});
    // Enough counts to steady the statistics: with a spread of 2, the mean of 400 independent
    // counts varies by about 2 / sqrt(400) = 0.1, well inside the 0.5 allowed below.
    constexpr int kCounts = 400;
    double sum = 0;
    double squares = 0;
    for (int i = 0; i < kCounts; ++i) {
        const Bytes count = instrument.Exchange({protocol::CMD_COUNTER_READ});
        ASSERT_EQ(count.size(), 3u);
        // Summing offsets from 1,000,000 keeps the squares small. Squares of the full counts would
        // be near 1e12, and the subtraction for the deviation would lose digits.
        const double offset = protocol::CountFromBytes(std::span<const std::uint8_t, 3>(count.data(), 3)) - 1e6;
        sum += offset;
        squares += offset * offset;
    }
    const double mean = sum / kCounts;
    const double deviation = std::sqrt(squares / kCounts - mean * mean);
    // Whole periods only: the counts lie half a count low on average.
    EXPECT_NEAR(mean, -0.5, 0.5);
    EXPECT_NEAR(deviation, 2.0, 0.4);
}

// At 20 MHz the 10 s gate (0x08) would count 200,000,000, and 20,000,000 with the input divided by
// ten (0x88). The 1 s gate (0x04) also reaches 20,000,000. These all pass the 24-bit top of
// 16,777,215 and must stay there instead of wrapping; only 0x84, 1 s and divided, fits with
// 2,000,000.
TEST(InstrumentTest, CountHoldsAtTheTopOfTwentyFourBits) {
    sim::InstrumentConfig config;
    config.inputHz = 20'000'000;
    CInstrumentDriver instrument(config);
    const std::pair<std::uint8_t, std::uint32_t> cases[] = {
        {0x08, protocol::COUNT_MAX}, {0x88, protocol::COUNT_MAX}, {0x04, protocol::COUNT_MAX}, {0x84, 2'000'000}};
    for (const auto& [gateInput, expected] : cases) {
        ASSERT_EQ(instrument.Exchange({protocol::CMD_COUNTER_SETUP, gateInput}), Bytes{protocol::REPLY_COUNTER_SETUP});
        const Bytes count = instrument.Exchange({protocol::CMD_COUNTER_READ});
        ASSERT_EQ(count.size(), 3u);
        EXPECT_EQ(protocol::CountFromBytes(std::span<const std::uint8_t, 3>(count.data(), 3)), expected);
    }
}

TEST(InstrumentTest, TimeScaleShortensTheGateButNotTheCount) {
    sim::InstrumentConfig config;
    config.inputHz = 1000;
    config.gateTimeScale = 0.01;
    CInstrumentDriver instrument(config);
    ASSERT_EQ(instrument.Exchange({protocol::CMD_COUNTER_SETUP, 0x08}), Bytes{protocol::REPLY_COUNTER_SETUP});
    // The count comes low byte first: 0x002710 is 10,000, which is 1000 Hz over the full 10 s.
    // Only the waiting shrinks, to 10 s * 0.01 = 100 ms.
    EXPECT_EQ(instrument.Exchange({protocol::CMD_COUNTER_READ}), (Bytes{0x10, 0x27, 0x00}));
    EXPECT_EQ(instrument.ReplyTime(), 100ms);
}

TEST(InstrumentTest, UnknownGateByteIsRefused) {
    CInstrumentDriver instrument;
    EXPECT_EQ(instrument.Exchange({protocol::CMD_COUNTER_SETUP, 0x03}), Bytes{sim::ERROR_REPLY});
}

TEST(InstrumentTest, CommandsWaitWhileTheCounterCounts) {
    sim::InstrumentConfig config;
    // With no input signal the count is three zero bytes, which leaves the hello reply easy to
    // tell from it.
    config.inputHz = 0;
    CInstrumentDriver instrument(config);
    ASSERT_EQ(instrument.Exchange({protocol::CMD_COUNTER_SETUP, 0x04}), Bytes{protocol::REPLY_COUNTER_SETUP});
    // A command sent during the gate is answered after the count, whose first byte the PC then takes
    // as the newer command's reply.
    EXPECT_EQ(instrument.Exchange({protocol::CMD_COUNTER_READ, protocol::CMD_HELLO}),
              (Bytes{0, 0, 0, protocol::REPLY_HELLO}));
    EXPECT_EQ(instrument.ReplyTime(), 1s);
}

TEST(InstrumentTest, HalfSentCommandIsForgotten) {
    CInstrumentDriver instrument;
    // Three parameter bytes do not even fill the four-byte start word. If the instrument still
    // waited for the rest, it would take the hello byte below as a parameter and not answer.
    instrument.Send({protocol::CMD_SWEEP_SETUP, 1, 2, 3});
    instrument.Wait(sim::COMMAND_ABANDON_TIME + 1ms);
    EXPECT_EQ(instrument.Exchange({protocol::CMD_HELLO}), Bytes{protocol::REPLY_HELLO});
}

TEST(InstrumentTest, BytesTakeTheirWireTime) {
    sim::InstrumentConfig config;
    config.baud = 9600;
    CInstrumentDriver instrument(config);
    // A byte takes ten bit times on the wire: a start bit, eight data bits and a stop bit. At 9600
    // baud that is 1,041,666 ns after integer division, so one command byte and one reply byte
    // make 2,083,332 ns.
    const std::chrono::nanoseconds byteTime{10'000'000'000 / 9600};
    ASSERT_EQ(instrument.Exchange({protocol::CMD_HELLO}), Bytes{protocol::REPLY_HELLO});
    EXPECT_EQ(instrument.ReplyTime(), 2 * byteTime);
    ASSERT_EQ(instrument.Exchange({protocol::CMD_SWEEP_READ}).size(), protocol::SWEEP_REPLY_BYTES);
    // One command byte goes out and the whole sweep block comes back, with no other delay on top.
    EXPECT_EQ(instrument.ReplyTime(), (1 + static_cast<int>(protocol::SWEEP_REPLY_BYTES)) * byteTime);
}

// Sweeps of 512 points with "Generator" = 30 MHz, the multiplier on (180 MHz system clock).
class SweepTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kSystemClock = 180'000'000;

    // Frequency as a fraction of the system clock in units of 1 / 2^32, rounded down: 1 MHz gives
    // 23,860,929. One unit is about 0.04 Hz.
    static std::uint32_t WordFor(double hz) { return static_cast<std::uint32_t>(hz * 4294967296.0 / kSystemClock); }

    // The samples of one sweep from `startHz` to about `endHz`.
    static std::vector<std::uint16_t> Sweep(CInstrumentDriver& instrument, double startHz, double endHz,
                                            std::uint8_t multiplierFlag = 1) {
        const std::uint32_t start = WordFor(startHz);
        // The points have one gap fewer than their number, so the span is divided by 511. Integer
        // division leaves the last point slightly low: from 500 kHz to 1.5 MHz the step is 46,694
        // and the sweep ends 296 units, about 12 Hz, short of the end.
        const std::uint32_t step = (WordFor(endHz) - start) / (afm::SWEEP_POINTS - 1);
        Bytes setup{protocol::CMD_SWEEP_SETUP};
        // Both words go high byte first. The step has only three bytes, so it must stay below
        // 2^24; the steps used here are under 100,000.
        const auto parameters = protocol::SweepSetupBytes(
            {static_cast<std::uint8_t>(start >> 24), static_cast<std::uint8_t>(start >> 16),
             static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)},
            multiplierFlag,
            {static_cast<std::uint8_t>(step >> 16), static_cast<std::uint8_t>(step >> 8), static_cast<std::uint8_t>(step)});
        setup.insert(setup.end(), parameters.begin(), parameters.end());
        // EXPECT rather than ASSERT, since ASSERT can be used only in functions that return void.
        EXPECT_EQ(instrument.Exchange(setup), Bytes{protocol::REPLY_SWEEP_SETUP});
        const Bytes block = instrument.Exchange({protocol::CMD_SWEEP_READ});
        EXPECT_EQ(block.size(), protocol::SWEEP_REPLY_BYTES);
        std::vector<std::uint16_t> samples;
        // A block of the wrong size gives no samples instead of a read past its end; the size
        // check in the caller then stops the test.
        for (std::size_t point = 0; point < protocol::SWEEP_POINTS && block.size() == protocol::SWEEP_REPLY_BYTES;
             ++point) {
            samples.push_back(protocol::SampleValue(std::span<const std::uint8_t, 1024>(block.data(), 1024), point));
        }
        return samples;
    }

    static sim::InstrumentConfig Config(sim::ResponseKind kind, double q) {
        sim::InstrumentConfig config;
        config.referenceClockHz = 30'000'000;
        // The centre or corner lies at 1 MHz and the pass level is 4 V. On a scale of 1023 steps
        // for 5 V that is 818.4, hence the 818 of kPassSample.
        config.response = {kind, 1'000'000, q, 4};
        return config;
    }
};

// 4 V of the detector's 5 V full scale.
constexpr std::uint16_t kPassSample = 818;

TEST_F(SweepTest, BandPassPeaksAtItsCentre) {
    CInstrumentDriver instrument(Config(sim::ResponseKind::BandPass, 5));
    const std::vector<std::uint16_t> samples = Sweep(instrument, 500'000, 1'500'000);
    ASSERT_EQ(samples.size(), 512u);
    // The top is a few points wide once levels are whole samples; the centre lies in its middle.
    const auto peak = std::max_element(samples.begin(), samples.end());
    // First sample after the top that is lower, so the top's last index is one less. The expected
    // middle is 255.5 because indices run from 0 to 511 and 1 MHz is halfway between the ends.
    const auto peakEnd = std::find_if(peak, samples.end(), [&](std::uint16_t sample) { return sample < *peak; });
    EXPECT_NEAR(((peak - samples.begin()) + (peakEnd - samples.begin() - 1)) / 2.0, 255.5, 1);
    EXPECT_EQ(*peak, kPassSample);
    // |H| = 1 / sqrt(1 + Q^2 (x - 1/x)^2): 0.132 at half the centre, 0.233 at one and a half times.
    EXPECT_NEAR(samples.front(), 108, 1);
    // Scaled by the pass level: 0.132 * 818 is 108, and 0.233 * 818 is 191.
    EXPECT_NEAR(samples.back(), 191, 1);
}

// The sweep starts at 0 Hz, where the response is the full pass level. Point 256 lies at 256 / 511
// of 2 MHz, about 1.002 MHz and so just past the corner, which the tolerance of 2 allows for.
TEST_F(SweepTest, LowPassIsFlatThenFalls) {
    CInstrumentDriver instrument(Config(sim::ResponseKind::LowPass, 0.7071));
    const std::vector<std::uint16_t> samples = Sweep(instrument, 0, 2'000'000);
    ASSERT_EQ(samples.size(), 512u);
    EXPECT_EQ(samples.front(), kPassSample);
    // Sorted when read backwards means that the samples do not rise anywhere; equal neighbours are
    // accepted, as on the flat part.
    EXPECT_TRUE(std::is_sorted(samples.rbegin(), samples.rend()));
    // 3 dB down at the corner, 1 / sqrt(17) at twice the corner.
    EXPECT_NEAR(samples[256], kPassSample / std::sqrt(2.0), 2);
    EXPECT_NEAR(samples.back(), 198, 1);
}

// The tuning words are worked out for 180 MHz. With the flag at 0 the clock is the bare 30 MHz,
// and the same words sweep a sixth of the frequencies, about 83 to 250 kHz, far below the peak.
// The forced modes are each given the opposite flag, so a match shows that the flag was ignored.
TEST_F(SweepTest, MultiplierFollowsTheSetupUnlessForced) {
    CInstrumentDriver fromWire(Config(sim::ResponseKind::BandPass, 5));
    const std::vector<std::uint16_t> multiplied = Sweep(fromWire, 500'000, 1'500'000, 1);
    const std::vector<std::uint16_t> direct = Sweep(fromWire, 500'000, 1'500'000, 0);
    EXPECT_NE(multiplied, direct);

    sim::InstrumentConfig forcedOn = Config(sim::ResponseKind::BandPass, 5);
    forcedOn.multiplier = sim::MultiplierMode::On;
    CInstrumentDriver on(forcedOn);
    EXPECT_EQ(Sweep(on, 500'000, 1'500'000, 0), multiplied);

    sim::InstrumentConfig forcedOff = Config(sim::ResponseKind::BandPass, 5);
    forcedOff.multiplier = sim::MultiplierMode::Off;
    CInstrumentDriver off(forcedOff);
    EXPECT_EQ(Sweep(off, 500'000, 1'500'000, 1), direct);
}

class LoaderTest : public ::testing::Test {
protected:
    // Streams `image` the way the meter does: each line on the loader's request. Returns every reply.
    static Bytes Upgrade(CInstrumentDriver& instrument, std::string_view imageText) {
        const Bytes image = Text(imageText);
        EXPECT_EQ(instrument.Exchange({protocol::CMD_UPGRADE}), Bytes{protocol::REPLY_UPGRADE});
        // The answer to the sync is already the request for the first line, so the loop can look
        // at the last reply before it has sent anything.
        Bytes replies = instrument.Exchange({protocol::UPGRADE_SYNC.begin(), protocol::UPGRADE_SYNC.end()});
        std::size_t position = 0;
        // Goes on only while the latest reply asks for more. An error, the end reply, silence or
        // the end of the image stops it, so a refused line is the last one sent.
        while (!replies.empty() && replies.back() == protocol::REPLY_NEXT && position < image.size()) {
            const protocol::FirmwareLine line = protocol::CutFirmwareLine(image, position);
            position = line.nextPosition;
            const Bytes reply = instrument.Exchange({line.bytes.begin(), line.bytes.end()});
            replies.insert(replies.end(), reply.begin(), reply.end());
        }
        return replies;
    }
};

TEST_F(LoaderTest, TakesRecordsLineByLineUntilTheEndRecord) {
    CInstrumentDriver instrument;
    // Four replies for three lines, as the sync has one too. A record's bytes add up to 0 modulo
    // 256: 04 + 12 + 34 + 56 + 78 is 118 hex, and the checksum E8 brings it to 200.
    EXPECT_EQ(Upgrade(instrument, ":020000040000FA\r\n:0400000012345678E8\r\n:00000001FF\r\n"),
              (Bytes{'.', '.', '.', 'S'}));
    // The new firmware listens for commands.
    EXPECT_EQ(instrument.Exchange({protocol::CMD_HELLO}), Bytes{protocol::REPLY_HELLO});
}

// In order: a checksum one too high, a character that is not hex, a line without the colon, and a
// record type 06 that Intel HEX does not define although its checksum is right. In the first case
// the end record is not sent, so no further reply follows the E.
TEST_F(LoaderTest, BadRecordsAreErrors) {
    const std::pair<std::string_view, Bytes> cases[] = {
        {":020000040000FA\r\n:0400000012345678E9\r\n:00000001FF\r\n", {'.', '.', 'E'}},
        {":0400000012345G78E8\r\n", {'.', 'E'}},
        {"hello\r\n", {'.', 'E'}},
        {":00000006FA\r\n", {'.', 'E'}},
        // Lower-case digits are still hex.
        {":0400000012345678e8\r\n:00000001ff\r\n", {'.', '.', 'S'}},
    };
    for (const auto& [image, replies] : cases) {
        // A new instrument for each case, so that the state after a refused image cannot affect
        // the next one.
        CInstrumentDriver instrument;
        EXPECT_EQ(Upgrade(instrument, image), replies) << image;
    }
}

TEST_F(LoaderTest, BrokenSyncIsAnError) {
    CInstrumentDriver instrument;
    ASSERT_EQ(instrument.Exchange({protocol::CMD_UPGRADE}), Bytes{protocol::REPLY_UPGRADE});
    // The hello byte is taken as part of the broken sync and not as a command, so a single error
    // comes back. The next line shows that the instrument has left the loader and takes commands
    // again.
    EXPECT_EQ(instrument.Exchange({0x55, 0x55, protocol::CMD_HELLO}), Bytes{sim::ERROR_REPLY});
    EXPECT_EQ(instrument.Exchange({protocol::CMD_HELLO}), Bytes{protocol::REPLY_HELLO});
}

}  // namespace
