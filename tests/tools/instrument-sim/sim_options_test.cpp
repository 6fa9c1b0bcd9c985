/*
 * Checks how a list of command-line arguments becomes a SimOptions value. ParseOptions gives back
 * either options or an error text, so tests of good input look at options first and read its
 * fields after that, while tests of bad input search the error. The last test holds the help text
 * against the fault parser, so that command names shown to the user are also accepted.
 */
#include "instrument-sim/sim_options.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Lets a test write the arguments as a braced list, without the program name in front. The views
// stay valid because they refer to string literals.
sim::ParsedOptions Parse(std::vector<std::string_view> arguments) { return sim::ParseOptions(arguments); }

// Mixes the two forms, a value as the next argument and a value after an equals sign, and gives
// --fault twice to show that it can be repeated.
TEST(SimOptionsTest, ReadsEveryOptionInBothForms) {
    const sim::ParsedOptions parsed = Parse({"--link", "/tmp/meter-port", "--transcript=-", "--identity", "XY 2",
                                             "--input-hz", "12345.5", "--input-wander=0.5", "--time-scale=0.01", "--reference-clock",
                                             "0x1000000", "--multiplier", "off", "--model", "low-pass",
                                             "--corner-hz", "2e6", "--level", "2.5", "--chip-image", "chip.bin",
                                             "--chip-write-protected", "--baud", "115200", "--fault",
                                             "hello:silent", "--fault", "sweep-read:vanish=3", "--reappear-after",
                                             "250"});
    // Must stop the test on failure, since the next line dereferences the optional; the parser's
    // own reason is printed.
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    const sim::SimOptions& options = *parsed.options;
    const sim::InstrumentConfig& instrument = options.instrument;
    EXPECT_EQ(options.link, "/tmp/meter-port");
    EXPECT_EQ(options.transcript, "-");
    // A shorter identity is filled up to eight bytes with zeros.
    EXPECT_EQ(instrument.identity, (std::array<std::uint8_t, 8>{'X', 'Y', ' ', '2', 0, 0, 0, 0}));
    EXPECT_EQ(instrument.inputHz, 12345.5);
    EXPECT_EQ(instrument.inputWanderHz, 0.5);
    EXPECT_EQ(instrument.gateTimeScale, 0.01);
    // The 0x prefix selects hexadecimal.
    EXPECT_EQ(instrument.referenceClockHz, 0x1000000u);
    EXPECT_EQ(instrument.multiplier, sim::MultiplierMode::Off);
    EXPECT_EQ(instrument.response.kind, sim::ResponseKind::LowPass);
    EXPECT_EQ(instrument.response.cornerHz, 2e6);
    // A low-pass without --q is flat up to its corner.
    EXPECT_NEAR(instrument.response.q, 0.7071, 1e-4);
    EXPECT_EQ(instrument.response.passVolts, 2.5);
    EXPECT_EQ(instrument.chipImage, "chip.bin");
    EXPECT_TRUE(instrument.chipWriteProtected);
    EXPECT_EQ(instrument.baud, 115200u);
    // Guards the index below. The second rule on the command line is expected at index 1, so the
    // order is kept.
    ASSERT_EQ(instrument.faults.size(), 2u);
    EXPECT_EQ(instrument.faults[1].kind, sim::FaultKind::Vanish);
    EXPECT_EQ(options.reappearAfter, 250ms);
    EXPECT_FALSE(options.help);
}

TEST(SimOptionsTest, Defaults) {
    // An empty argument list is valid and leaves every setting at its default.
    const sim::ParsedOptions parsed = Parse({});
    ASSERT_TRUE(parsed.options.has_value());
    EXPECT_EQ(parsed.options->instrument.response.kind, sim::ResponseKind::BandPass);
    EXPECT_EQ(parsed.options->instrument.response.q, 5);
    EXPECT_EQ(parsed.options->reappearAfter, 1000ms);
    EXPECT_FALSE(parsed.options->link.has_value());

    // "never" becomes an empty optional, which differs from leaving the option out: that gives
    // 1000 ms.
    EXPECT_EQ(Parse({"--reappear-after", "never"}).options->reappearAfter, std::nullopt);
    // A --q that is given wins over the 0.7071 that low-pass would otherwise choose.
    EXPECT_EQ(Parse({"--model", "low-pass", "--q", "2"}).options->instrument.response.q, 2);
    EXPECT_TRUE(Parse({"--help"}).options->help);
}

// Covers unknown names, a missing value, values that are not numbers or are out of range, and
// settings that do not fit together. "nan" is refused although common number parsers accept it,
// and the identity has nine characters for eight places.
TEST(SimOptionsTest, RefusesWithAReason) {
    const std::pair<std::vector<std::string_view>, std::string_view> cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"extra"}, "unknown option extra"},
        {{"--baud"}, "--baud needs a value"},
        {{"--baud", "fast"}, "--baud: not a valid number"},
        {{"--baud", "-1"}, "--baud: not a valid number"},
        {{"--input-hz", "-1"}, "--input-hz: not a valid number"},
        {{"--input-hz", "nan"}, "--input-hz: not a valid number"},
        {{"--identity", "123456789"}, "--identity: at most 8 bytes"},
        {{"--level", "5.5"}, "--level: 0 to 5 volts"},
        {{"--corner-hz", "0"}, "--corner-hz: must be above 0"},
        {{"--multiplier", "maybe"}, "--multiplier: wire, on or off"},
        {{"--model", "notch"}, "--model: band-pass or low-pass"},
        {{"--fault", "hello"}, "--fault: COMMAND:KIND"},
        {{"--reference-clock", "715827883"}, "six times the clock must fit in 32 bits"},
    };
    for (const auto& [arguments, reason] : cases) {
        const sim::ParsedOptions parsed = Parse(arguments);
        EXPECT_FALSE(parsed.options.has_value()) << reason;
        // Searches for the reason as a part of the message, so the parser may put more text around
        // it.
        EXPECT_NE(parsed.error.find(reason), std::string::npos) << parsed.error;
    }
    // Without the multiplier any 32-bit clock will do.
    EXPECT_TRUE(Parse({"--reference-clock", "4294967295", "--multiplier", "off"}).options.has_value());
    // The largest clock that passes: 715,827,882 * 6 = 4,294,967,292 fits in 32 bits, while one
    // more gives 4,294,967,298. The limit also holds in the default mode, where a sweep setup can
    // switch the multiplier on.
    EXPECT_TRUE(Parse({"--reference-clock", "715827882"}).options.has_value());
}

TEST(SimOptionsTest, HelpNamesEveryCommandForFaults) {
    const std::string help = sim::HelpText();
    for (const std::string_view name : {"hello", "counter-setup", "sweep-read", "chip-write", "upgrade-sync"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
        // Adding a kind makes the name a complete COMMAND:KIND rule, so a failure here points to
        // the name.
        EXPECT_TRUE(sim::ParseFaultRule(std::string(name) + ":silent").has_value()) << name;
    }
}

}  // namespace
