#include "cli/scpi_session.h"

#include "afm/sweep_analysis.h"
#include "cli/fresh_measurements.h"
#include "protocol/command_bytes.h"
#include "protocol/protocol.h"
#include "settings/profile.h"
#include "support/chip_catalogue.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace metercli {
namespace {

constexpr std::uint32_t kReference = 30'000'000;  // no multiplier: the system clock

// What the session asked of the instrument.
struct Request {
    enum class Kind { Measure, Sweep, Read, Write } kind;
    counter::CounterChoices choices{};
    std::size_t size = 0;
    std::vector<std::uint8_t> image;
};

class FakeInstrument final : public IScpiInstrument {
public:
    std::string Identification() const override { return "SIM,1.0"; }
    void MeasureFrequency(counter::CounterChoices choices) override {
        requests.push_back({Request::Kind::Measure, choices, 0, {}});
    }
    void Sweep(const afm::CSweepSettings&) override { requests.push_back({Request::Kind::Sweep, {}, 0, {}}); }
    void ReadChip(const catalogue::ChipParams&, std::size_t size) override {
        requests.push_back({Request::Kind::Read, {}, size, {}});
    }
    void WriteChip(const catalogue::ChipParams&, std::vector<std::uint8_t> image) override {
        requests.push_back({Request::Kind::Write, {}, image.size(), std::move(image)});
    }
    void Abandon() override { ++abandoned; }
    std::vector<Request> requests;
    int abandoned = 0;
};

afm::CSweepSettings ClockedSweep() {
    afm::CSweepSettings settings;
    settings.referenceClockHz = kReference;
    EXPECT_EQ(settings.SetFromHz(400'000, 100'000), std::nullopt);
    return settings;
}

class ScpiSessionTest : public ::testing::Test {
protected:
    ScpiSessionTest() {
        EXPECT_TRUE(testsupport::WriteCatalogue(m_folder.Path(), {{"24C02", 256}, {"24C04", 512}}));
    }

    // Sends `text` and returns what came back since the last call.
    std::string Send(std::string_view text) {
        m_session.Receive(text);
        return Sent();
    }
    std::string Sent() { return std::exchange(m_sent, {}); }
    // The error queue, read out to "No error".
    std::vector<std::string> Errors() {
        std::vector<std::string> errors;
        for (int i = 0; i < 40; ++i) {
            const std::string answer = Send("SYST:ERR?\n");
            if (answer == "0,\"No error\"\n") break;
            errors.push_back(answer.substr(0, answer.size() - 1));
        }
        return errors;
    }

    testsupport::TempFolder m_folder;
    FakeInstrument m_instrument;
    std::string m_sent;
    CScpiSession m_session{m_instrument,
                           ScpiStart{{1, 0}, ClockedSweep(), m_folder.Path() / "progr.ini", 512, "1.2.3", {}},
                           [this](std::string_view bytes) { m_sent += bytes; }};
};

counter::CounterReading Reading(std::uint32_t count, counter::CounterChoices choices) {
    return {std::chrono::system_clock::now(), count, choices};
}

TEST_F(ScpiSessionTest, TheAnswersOfAMessageGoOutTogetherOnceTheInstrumentHasAnswered) {
    EXPECT_EQ(Send("*IDN?\n"), "meter,meter-cli,SIM 1.0,1.2.3\n");

    // The gate of 1 s on the 1:1 input: one count is one hertz.
    EXPECT_EQ(Send("*OPC?;MEAS:FREQ?;*OPC?\n"), "");
    ASSERT_EQ(m_instrument.requests.size(), 1U);
    EXPECT_TRUE(m_session.Waiting());
    // Commands sent meanwhile wait their turn.
    EXPECT_EQ(Send("conf:freq:gate?\n"), "");
    m_session.FrequencyMeasured(Reading(999'994, {1, 0}));
    EXPECT_FALSE(m_session.Waiting());
    EXPECT_EQ(Sent(), "1;999994;1\n1\n");

    // FETCh gives the latest reading, until the gate or input changes.
    EXPECT_EQ(Send("FETC:FREQ?\n"), "999994\n");
    EXPECT_EQ(Send("CONF:FREQ:GATE 10 ms;INP 10;GATE?;INP?\n"), "0.01;10\n");
    EXPECT_EQ(Send("FETC:FREQ?\n"), "");
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "-230,\"Data corrupt or stale;no reading with this gate and input: READ:FREQuency? takes one\""});
    // The request carries the choices set.
    EXPECT_EQ(Send("READ:FREQuency?\n"), "");
    ASSERT_EQ(m_instrument.requests.back().kind, Request::Kind::Measure);
    EXPECT_EQ(m_instrument.requests.back().choices, (counter::CounterChoices{3, protocol::COUNTER_DIVIDED_INPUT_INDEX}));
}

// A full-scale count is no frequency: each way of asking for one answers SCPI's overflow value, and the
// queue says why.
TEST_F(ScpiSessionTest, ACountOverRangeAnswersTheOverflowValueWithAnError) {
    const std::string overRange =
        "-231,\"Data questionable;over range: the count is at the counter's full scale; a shorter gate or input 10 "
        "counts the signal\"";
    EXPECT_EQ(Send("CONF:FREQ:GATE 10\n"), "");
    for (const char* query : {"MEAS:FREQ?", "READ:FREQ?"}) {
        EXPECT_EQ(Send(std::string(query) + ";:FETC:FREQ?\n"), "") << query;
        m_session.FrequencyMeasured(Reading(0xFFFFFF, {0, 0}));
        EXPECT_EQ(Sent(), "9.9E37;9.9E37\n") << query;
        EXPECT_EQ(Errors(), (std::vector<std::string>{overRange, overRange})) << query;
    }
    // One count less is a reading, with no error.
    EXPECT_EQ(Send("MEAS:FREQ?\n"), "");
    m_session.FrequencyMeasured(Reading(0xFFFFFE, {0, 0}));
    EXPECT_EQ(Sent(), "1677721.4\n");
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(ScpiSessionTest, ErrorsAreQueuedInOrderAndACommandErrorEndsItsMessage) {
    const struct {
        const char* message;
        const char* answer;
        const char* error;
    } cases[] = {
        {"FOO;*OPC?\n", "", "-113,\"Undefined header;FOO\""},  // the rest of the message is not run
        {"*OPC? 1 2;*OPC?\n", "", "-1"},                        // a syntax error, likewise
        {"CONF:FREQ:GATE 0.5;*OPC?\n", "1\n", "-222,\"Data out of range;gate 0.5 s: the gates are 0.01, 0.1, 1 and 10 s\""},
        {"FREQ:STAR 1X\n", "", "-131,\"Invalid suffix;X\""},
        {"*IDN? 5\n", "", "-108,\"Parameter not allowed;*IDN?\""},
        {"CONF:FREQ:GATE\n", "", "-109,\"Missing parameter;CONF:FREQ:GATE\""},
        {"CONF:FREQ:INP 2\n", "", "-222,\"Data out of range;input 2: the inputs are 1 and 10\""},
        {"PROG:READ?\n", "", "-221,\"Settings conflict;no chip chosen: PROGram:CHIP \"\"24C02\"\" chooses one\""},
        {"PROG:CHIP \"27C512\"\n", "", nullptr},  // not in the catalogue: its own words
        {"PROG:CHIP 27C512\n", "", nullptr},      // likewise without the quotes
        {"FETC:SWE:FREQ?\n", "", "-230,\"Data corrupt or stale;no sweep"},
        {"*ESE 256;*OPC?\n", "1\n", "-222,\"Data out of range;256: a register value is 0 to 255\""},
        {"*SRE -1\n", "", "-222,"},
        {"*ESE ON\n", "", "-104,"},
        {"*SRE 1 HZ\n", "", "-104,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Send(c.message), c.answer);
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1U);
        if (c.error) {
            EXPECT_TRUE(errors.front().starts_with(c.error)) << errors.front();
        } else {
            EXPECT_TRUE(errors.front().starts_with("-224,")) << errors.front();
        }
    }
}

TEST_F(ScpiSessionTest, AFullQueueKeepsTheOldestAndSaysSoLast) {
    for (int i = 0; i < 20; ++i) (void)Send("BAD" + std::to_string(i) + "\n");
    EXPECT_EQ(Send("*STB?\n"), "4\n");  // an error queued; no event is enabled
    EXPECT_EQ(Send("*ESE 32;*STB?\n"), "36\n");  // and the command error, once enabled
    // With the power-on event, and the overflow's, a device-dependent error.
    EXPECT_EQ(Send("*ESR?;*ESR?\n"), std::to_string(scpi::ESR_POWER_ON | scpi::ESR_COMMAND_ERROR | scpi::ESR_DEVICE_ERROR) + ";0\n");
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), scpi::CErrorQueue::DEFAULT_CAPACITY);
    EXPECT_EQ(errors.front(), "-113,\"Undefined header;BAD0\"");
    EXPECT_EQ(errors.back(), "-350,\"Queue overflow\"");
    (void)Send("BAD\n");
    EXPECT_EQ(Send("*CLS;SYST:ERR?\n"), "0,\"No error\"\n");
}

TEST_F(ScpiSessionTest, TheSweepEdgesAreSetAsThePageSetsThemAndKeepTheirSpanWhenCrossed) {
    const auto expected = [](std::uint32_t start, std::uint32_t end) {
        afm::CSweepSettings settings = ClockedSweep();
        EXPECT_EQ(settings.SetFromHz(start, end - start), std::nullopt);
        return std::to_string(settings.StartHz()) + ";" + std::to_string(settings.EndHz()) + "\n";
    };
    const struct {
        const char* command;
        std::uint32_t start;
        std::uint32_t end;
    } cases[] = {
        {"SENS:FREQ:STAR 455 kHz;STOP 10.7MHZ", 455'000, 10'700'000},
        {":FREQ:STOP 0.46M;:FREQ:STAR 450000", 450'000, 460'000},
        {"FREQ:STAR 470k", 470'000, 480'000},  // past the stop: the span of 10 kHz is kept
        {"FREQ:STOP 300k", 290'000, 300'000},  // below the start, likewise
        {"FREQ:STAR MIN", 0, 300'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Send(std::string(c.command) + ";:FREQ:STAR?;STOP?\n"), expected(c.start, c.end));
    }
    // The largest end from this start, and no further.
    afm::CSweepSettings limit = ClockedSweep();
    const std::uint32_t largest = *limit.LargestDeviationFromHz(0);
    EXPECT_EQ(Send("FREQ:STOP MAX;STOP?\n"), expected(0, largest).substr(2));
    EXPECT_EQ(Send("FREQ:STAR 30M\n"), "");
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_TRUE(errors.front().starts_with("-222,\"Data out of range;The start frequency must be below 30000000 Hz"))
        << errors.front();
}

TEST_F(ScpiSessionTest, ASweepIsFetchedAsVoltsAndFrequenciesOfThePointsItWasTakenAt) {
    EXPECT_EQ(Send("FETC:SWE?\n"), "");
    EXPECT_EQ(Errors().size(), 1U);
    EXPECT_EQ(Send("INIT;FETC:SWE?\n"), "");
    ASSERT_EQ(m_instrument.requests.size(), 1U);
    // Full scale at point 100, nothing elsewhere; the samples come least significant byte first.
    std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> block{};
    block[200] = 0xFF;
    block[201] = 0x03;
    afm::CSweepData data;
    data.StoreBlock(block);
    // Settings changed after the sweep do not move its frequencies.
    const afm::CSweepSettings sweptWith = ClockedSweep();
    m_session.SweepTaken(data);
    const std::string volts = Sent();
    EXPECT_EQ(std::count(volts.begin(), volts.end(), ','), 511);
    EXPECT_EQ(volts.substr(0, 9), "0.000000,");
    EXPECT_NE(volts.find(",5.000000,"), std::string::npos);
    EXPECT_EQ(Send("FREQ:STAR 1M\n"), "");

    const std::string frequencies = Send("FETC:SWE:FREQ?\n");
    std::vector<std::uint32_t> points;
    std::size_t at = 0;
    while (at < frequencies.size()) {
        const std::size_t end = frequencies.find_first_of(",\n", at);
        points.push_back(static_cast<std::uint32_t>(std::stoul(frequencies.substr(at, end - at))));
        at = end + 1;
    }
    ASSERT_EQ(points.size(), 512U);
    // Where the generator was at each point, (start word + i x step word) x clock / 2^32: the last is the end.
    const std::uint64_t clockHz = *sweptWith.SystemClockHz();
    for (const std::uint64_t point : {0, 1, 100, 511}) {
        EXPECT_EQ(points[point], (sweptWith.StartWord() + point * sweptWith.StepWord()) * clockHz >> 32) << point;
    }
    EXPECT_EQ(points.back(), sweptWith.EndHz());
}

TEST_F(ScpiSessionTest, EnableRegistersHoldWhatIsSetAndTheStatusByteSummarisesThem) {
    const struct {
        const char* message;
        const char* answer;
    } cases[] = {
        {"*ESE?;*SRE?\n", "0;0\n"},
        {"*ESE 36;*ESE?\n", "36\n"},
        {"*ESE 254.6;*ESE?\n", "255\n"},
        {"*SRE #H10;*SRE?\n", "16\n"},
        {"*SRE 255;*SRE?\n", "191\n"},  // bit 6 is the summary, never enabled
        {"*SRE 0;*ESE 0;*STB?\n", "0\n"},
        {"*IDN?;*STB?\n", "meter,meter-cli,SIM 1.0,1.2.3;16\n"},  // an answer waits: MAV
        {"*SRE 16;*IDN?;*STB?\n", "meter,meter-cli,SIM 1.0,1.2.3;80\n"},
        {"*SRE 0;BAD\n", ""},
        {"*STB?\n", "4\n"},
        {"*ESE 32;*STB?\n", "36\n"},
        {"*SRE 32;*STB?\n", "100\n"},
        {"*ESR?;*STB?\n", "160;20\n"},  // reading the events clears their summary; its answer waits
        {"*CLS;*STB?;*ESE?;*SRE?\n", "0;32;32\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Send(c.message), c.answer) << c.message;
}

// INITiate returns at once; what needs the instrument or the sweep waits for its end, the rest runs.
TEST_F(ScpiSessionTest, ASweepIsOverlappedAndOpcWaiAndQueriesWaitForIt) {
    afm::CSweepData data;
    data.StoreBlock(std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES>{});
    const std::string startedAt = Send("FREQ:STAR?\n");
    (void)Send("*CLS\n");

    EXPECT_EQ(Send("INIT;*OPC;*IDN?;FREQ:STAR 1M;*ESR?\n"), "meter,meter-cli,SIM 1.0,1.2.3;0\n");
    EXPECT_FALSE(m_session.Waiting());
    ASSERT_EQ(m_instrument.requests.size(), 1U);
    EXPECT_EQ(Send("*OPC?\nMEAS:FREQ?\n"), "");
    EXPECT_TRUE(m_session.Waiting());
    EXPECT_EQ(m_instrument.requests.size(), 1U) << "the instrument was asked for two things at once";
    m_session.SweepTaken(data);
    EXPECT_EQ(Sent(), "1\n");
    ASSERT_EQ(m_instrument.requests.size(), 2U);
    EXPECT_EQ(m_instrument.requests.back().kind, Request::Kind::Measure);
    m_session.FrequencyMeasured(Reading(1000, {1, 0}));
    EXPECT_EQ(Sent(), "1000\n");
    EXPECT_EQ(Send("*ESR?;*ESR?\n"), "1;0\n");
    // The sweep keeps the edges it started with.
    EXPECT_EQ(Send("FETC:SWE:FREQ?\n").substr(0, startedAt.size() - 1), startedAt.substr(0, startedAt.size() - 1));

    const struct {
        const char* message;
        const char* before;  // sent while the sweep runs
        const char* after;   // once it has ended
        int esr;
    } cases[] = {
        {"INIT;*WAI;*IDN?\n", "", "meter,meter-cli,SIM 1.0,1.2.3\n", 0},
        {"INIT;*OPC?;*ESR?\n", "", "1;0\n", 0},
        {"INIT;*OPC\n", "", "", scpi::ESR_OPERATION_COMPLETE},
        {"INIT;*OPC;*CLS\n", "", "", 0},  // *CLS forgets the *OPC
        {"INIT;FETC:SWE:FREQ?;*OPC?\n", "", ";1\n", 0},
        {"*OPC;*ESR?;*ESR?\n", "1;0\n", "", 0},  // nothing under way: complete at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Send(c.message), c.before);
        m_session.SweepTaken(data);
        const std::string after = Sent();
        EXPECT_TRUE(after.ends_with(c.after)) << after.substr(after.size() > 60 ? after.size() - 60 : 0);
        EXPECT_EQ(Send("*ESR?\n"), std::to_string(c.esr) + "\n");
        EXPECT_FALSE(m_session.Waiting());
    }

    // A count likewise: the long gate runs while other work is done, and FETCh waits for its reading.
    EXPECT_EQ(Send("CONF:FREQ:GATE 10;:INIT:FREQ;*OPC;*IDN?;*ESR?\n"), "meter,meter-cli,SIM 1.0,1.2.3;0\n");
    ASSERT_EQ(m_instrument.requests.back().kind, Request::Kind::Measure);
    EXPECT_EQ(m_instrument.requests.back().choices, (counter::CounterChoices{0, 0}));
    EXPECT_EQ(Send("FETC:FREQ?\n"), "");
    m_session.FrequencyMeasured(Reading(12'345, {0, 0}));
    EXPECT_EQ(Sent(), "1234.5\n");
    EXPECT_EQ(Send("*ESR?;FETC:FREQ?\n"), "1;1234.5\n");

    // A sweep that fails has ended all the same: the queue says why.
    EXPECT_EQ(Send("INIT;*OPC?\n"), "");
    m_session.RequestFailed({scpi::HARDWARE_MISSING, "No device."});
    EXPECT_EQ(Sent(), "1\n");
    EXPECT_EQ(Errors(), std::vector<std::string>{"-241,\"Hardware missing;No device.\""});
}

TEST_F(ScpiSessionTest, AClippedSweepIsSentAndTheQueueSaysItIsClipped) {
    for (const std::uint16_t top : {std::uint16_t{protocol::SAMPLE_MAX}, std::uint16_t{protocol::SAMPLE_MAX - 1}}) {
        EXPECT_EQ(Send("INIT;FETC:SWE?\n"), "");
        std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> block{};
        block[200] = static_cast<std::uint8_t>(top);
        block[201] = static_cast<std::uint8_t>(top >> 8);
        afm::CSweepData data;
        data.StoreBlock(block);
        m_session.SweepTaken(data);
        // The levels go out all the same: they are what the detector read.
        const std::string volts = Sent();
        EXPECT_EQ(std::count(volts.begin(), volts.end(), ','), 511);
        const std::vector<std::string> errors = Errors();
        if (top == protocol::SAMPLE_MAX) {
            ASSERT_EQ(errors.size(), 1U);
            EXPECT_EQ(errors[0], "-231,\"Data questionable;" + std::string(afm::CLIPPED_TEXT) + "\"");
        } else {
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
    }
}

TEST_F(ScpiSessionTest, AChipIsWrittenFromABlockAndVerifiedAgainstIt) {
    EXPECT_EQ(Send("PROG:CHIP 24c04;CHIP?\n"), "\"24C04\"\n");
    EXPECT_EQ(Send("PROG:CHIP \"24c02\";CHIP?\n"), "\"24C02\"\n");
    // An empty block writes nothing.
    EXPECT_EQ(Send("PROG:WRITE #10\n"), "");
    EXPECT_TRUE(m_instrument.requests.empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{"-222,\"Data out of range;an empty block: the image is 1 to 256 bytes\""});
    // Larger than the chip: refused, nothing sent to the instrument.
    EXPECT_EQ(Send("PROG:WRITE #3257" + std::string(257, 'x') + "\n"), "");
    EXPECT_TRUE(m_instrument.requests.empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{"-223,\"Too much data;a block of 257 bytes; 24C02 holds 256\""});
    // Verifying before anything was written has nothing to compare with.
    EXPECT_EQ(Send("PROG:VER?\n"), "");
    EXPECT_EQ(Errors().size(), 1U);

    // A shorter image leaves the rest blank; the block's bytes may be anything, a newline among them.
    EXPECT_EQ(Send(std::string("PROG:WRITE #14AB\nC;*OPC?\n")), "");
    ASSERT_EQ(m_instrument.requests.size(), 1U);
    const Request& write = m_instrument.requests.front();
    ASSERT_EQ(write.kind, Request::Kind::Write);
    std::vector<std::uint8_t> image(256, 0xFF);
    image[0] = 'A', image[1] = 'B', image[2] = '\n', image[3] = 'C';
    EXPECT_EQ(write.image, image);
    m_session.ChipWritten();
    EXPECT_EQ(Sent(), "1\n");

    EXPECT_EQ(Send("PROG:VER?\n"), "");
    std::vector<std::uint8_t> chip = image;
    m_session.ChipRead(chip);
    EXPECT_EQ(Sent(), "1\n");
    EXPECT_EQ(Send("PROG:VER?\n"), "");
    chip[2] = 0x00;
    chip[200] = 0x00;
    m_session.ChipRead(chip);
    EXPECT_EQ(Sent(), "0\n");
    EXPECT_EQ(Errors(), std::vector<std::string>{"101,\"Verify failed;2 bytes differ, the first at 0x0002\""});

    EXPECT_EQ(Send("PROG:READ?\n"), "");
    m_session.ChipRead(chip);
    EXPECT_EQ(Sent(), "#3256" + std::string(chip.begin(), chip.end()) + "\n");
}

TEST_F(ScpiSessionTest, AClientThatLeavesAbandonsItsMeasurementAndTheNextIsServedAtOnce) {
    const struct {
        const char* left;
        std::function<void()> ends;
    } cases[] = {
        {"MEAS:FREQ?", [this] { m_session.FrequencyMeasured(Reading(1000, {1, 0})); }},
        {"INIT", [this] { m_session.SweepTaken(afm::CSweepData{}); }},
    };
    int abandoned = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(Send(std::string(c.left) + ";*OPC?\nPARTIAL:COMM"), "") << c.left;
        m_session.ClientGone();
        EXPECT_EQ(m_instrument.abandoned, ++abandoned) << c.left;
        // The next client is answered at once; the half command of the last is gone, and the result it
        // left goes to nobody.
        EXPECT_EQ(Send("*OPC?\n"), "1\n") << c.left;
        c.ends();
        EXPECT_EQ(Sent(), "") << c.left;
        EXPECT_TRUE(Errors().empty()) << c.left;
    }
    // The sweep left was never taken.
    EXPECT_EQ(Send("FETC:SWE?\n"), "");
    EXPECT_EQ(Errors().size(), 1U);

    // A chip write is let finish: the next client's commands wait for it.
    EXPECT_EQ(Send("PROG:CHIP \"24C02\";WRITE #14abcd;*OPC?\n"), "");
    m_session.ClientGone();
    EXPECT_EQ(Send("*OPC?\n"), "");
    m_session.ChipWritten();
    EXPECT_EQ(Sent(), "1\n");
    EXPECT_EQ(m_instrument.abandoned, abandoned);

    // An instrument that cannot carry out a request: the query goes unanswered, the rest is run.
    EXPECT_EQ(Send("MEAS:FREQ?;*OPC?\n"), "");
    m_session.RequestFailed({scpi::HARDWARE_MISSING, "No device."});
    EXPECT_EQ(Sent(), "1\n");
    EXPECT_EQ(Errors(), std::vector<std::string>{"-241,\"Hardware missing;No device.\""});
}

// Where a block larger than any chip ends cannot be told: the error is said, and the connection is to end;
// the next one starts afresh, the error in the queue.
TEST_F(ScpiSessionTest, ABlockLargerThanAnyChipIsSaidAndEndsTheInput) {
    const std::string tooMuch = "-223,\"Too much data;block of 999999999 bytes, at most 512\"";
    EXPECT_EQ(Send("*OPC?\nPROG:WRITE #9999999999\n*IDN?\n"), "1\n" + tooMuch + "\n");
    EXPECT_TRUE(m_session.InputEnded());
    EXPECT_TRUE(m_session.Waiting());
    EXPECT_EQ(Send("*IDN?\n"), "");
    m_session.ClientGone();
    EXPECT_FALSE(m_session.InputEnded());
    EXPECT_EQ(Send("*IDN?\n"), "meter,meter-cli,SIM 1.0,1.2.3\n");
    EXPECT_EQ(Errors(), std::vector<std::string>{tooMuch});
    EXPECT_TRUE(m_instrument.requests.empty());
}

TEST(FreshMeasurements, OnlyAResultSetUpAfterTheRequestWithItsChoicesIsTaken) {
    std::vector<std::uint32_t> taken;
    CFreshCounter counter([&taken](const counter::CounterReading& reading) { taken.push_back(reading.count); });
    const std::array<std::uint8_t, 3> count{7, 0, 0};  // least significant byte first
    control::ICounterPageData& page = counter;

    counter.Want({2, 0});
    EXPECT_EQ(page.GateIndex(), 2);
    page.StoreCount(count, 2, 0);
    EXPECT_EQ(taken, std::vector<std::uint32_t>{7});
    // The cycle sends its next set-up at once; a request that comes meanwhile wants the one after it, even
    // with the same choices.
    (void)page.GateIndex();
    counter.Want({2, 0});
    page.StoreCount(count, 2, 0);
    EXPECT_EQ(taken.size(), 1U) << "a reading that was under way was taken";
    (void)page.GateIndex();
    page.StoreCount(count, 1, 0);
    EXPECT_EQ(taken.size(), 1U) << "a reading with other choices was taken";
    (void)page.GateIndex();
    page.StoreCount(count, 2, 0);
    EXPECT_EQ(taken.size(), 2U);
    // Once only per request.
    (void)page.GateIndex();
    page.StoreCount(count, 2, 0);
    EXPECT_EQ(taken.size(), 2U);

    std::size_t sweeps = 0;
    CFreshSweep sweep([&sweeps](const afm::CSweepData&) { ++sweeps; });
    control::ISweepPageData& sweepPage = sweep;
    const std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES> block{};
    (void)sweepPage.SweepParameterBytes();
    sweep.Want(ClockedSweep());
    sweepPage.StoreBlock(block);
    EXPECT_EQ(sweeps, 0U);
    EXPECT_EQ(sweepPage.SweepParameterBytes(), ClockedSweep().SweepParameterBytes());
    sweepPage.StoreBlock(block);
    EXPECT_EQ(sweeps, 1U);
}

}  // namespace
}  // namespace metercli
