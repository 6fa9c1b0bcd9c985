/*
 * Turns command lines into options with ParseCliOptions and checks what comes back: the parsed
 * fields when a line is accepted, or the exact error text when it is refused. Lines are written as
 * plain strings, split at white space and parsed as if given in /home/bench. One group of cases
 * reads fields out of accepted lines, another pairs faulty lines with their messages, and the last
 * calls ParseGate directly for texts a split line cannot carry.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace metercli {
namespace {

// Splitting with >> swallows runs of spaces and knows no quoting. An empty line therefore gives no
// words at all, which is the "no command given" case, and an argument with a space inside must be
// built as a vector by hand.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The second argument is the folder that relative device paths are resolved against; the expected
// "/home/bench/pty" below depends on it.
ParsedCommandLine Parse(const std::string& line) { return ParseCliOptions(Words(line), "/home/bench"); }

TEST(CliOptions, CommandsTakeTheirArgumentsAndOptions) {
    const auto count = Parse("count -n 0 --gate 10ms --input 10 --csv log.csv --port ttyUSB1 --baud 57600 --json");
    // An ASSERT because the next lines dereference the options; on failure the parser's own
    // message is printed.
    ASSERT_TRUE(count.options) << count.error;
    EXPECT_EQ(count.options->command, Command::Count);
    // Zero is a legal count, meaning run until interrupted, so it must come through as 0 and not
    // be taken for a missing value.
    EXPECT_EQ(count.options->repeat, 0U);
    EXPECT_EQ(count.options->gateIndex, 3);  // the counter page numbers 10 s, 1 s, 100 ms, 10 ms
    // The option takes the divider, 1 or 10, but the field holds an index: 10 becomes 1.
    EXPECT_EQ(count.options->inputIndex, 1);
    EXPECT_EQ(count.options->csvFile, "log.csv");
    EXPECT_EQ(count.options->port, "ttyUSB1");
    EXPECT_EQ(count.options->baud, 57600U);
    EXPECT_TRUE(count.options->json);

    // Covers both ways to attach a value, "--start=455k" and "--end 10.7M", and the scaling: k is
    // a thousand, M a million, and a decimal fraction is allowed, so 10.7M must come out as
    // exactly 10700000.
    const auto sweep = Parse("sweep --start=455k --end 10.7M -n 3 --analysis");
    ASSERT_TRUE(sweep.options) << sweep.error;
    EXPECT_TRUE(sweep.options->analysis);
    EXPECT_EQ(sweep.options->startHz, 455000U);
    EXPECT_EQ(sweep.options->endHz, 10700000U);

    const auto words = Parse("sweep --words 0x06000000:0x1234");
    ASSERT_TRUE(words.options) << words.error;
    EXPECT_EQ(words.options->words->start, 0x06000000U);
    EXPECT_EQ(words.options->words->step, 0x1234U);

    // --repeat takes no value here and sets repeatChips, a different field from the repeat that -n
    // fills. The serial specification is kept as typed, hex prefix included.
    const auto write = Parse("write 24C02 image.hex --serial 0x10:4:1000 --serial-format be --repeat");
    ASSERT_TRUE(write.options) << write.error;
    EXPECT_EQ(write.options->arguments, (std::vector<std::string>{"24C02", "image.hex"}));
    EXPECT_EQ(write.options->serial, "0x10:4:1000");
    EXPECT_EQ(write.options->serialFormat, "be");
    EXPECT_TRUE(write.options->repeatChips);

    // A line of instruments: write drives one on each port, in the order given.
    const auto line = Parse("write 24C02 a.bin --port ttyUSB0 --port ttyUSB1 --serial 0:4:1 --serial-db "
                            "postgresql://line@db/serials --log line.csv --no-verify");
    ASSERT_TRUE(line.options) << line.error;
    EXPECT_EQ(line.options->ports, (std::vector<std::string>{"ttyUSB0", "ttyUSB1"}));
    // With several ports given, the single port field holds the first of them.
    EXPECT_EQ(line.options->port, "ttyUSB0");
    EXPECT_EQ(line.options->serialDatabase, "postgresql://line@db/serials");
    EXPECT_EQ(line.options->serialLogFile, "line.csv");

    // A relative device path is taken from where the command was given.
    EXPECT_EQ(Parse("identify --port ./pty").options->port, "/home/bench/pty");
    // Unlike the device path above, the output file name stays as typed and is not joined to the
    // folder.
    EXPECT_EQ(Parse("read 24C02 -o out.bin").options->outputFile, "out.bin");
    EXPECT_EQ(Parse("chips 24C*").options->arguments.front(), "24C*");
    const auto checksum = Parse("checksum board.hex --chip 24C02 --range 0x10:255");
    ASSERT_TRUE(checksum.options) << checksum.error;
    // The two ends of a range may mix hex and decimal, and the second is an address, not a length.
    EXPECT_EQ(checksum.options->chip, "24C02");
    EXPECT_EQ(checksum.options->range->first, 0x10U);
    EXPECT_EQ(checksum.options->range->last, 255U);
    EXPECT_EQ(Parse("--help").options->command, Command::Help);
    // --help wins even after an otherwise complete write command.
    EXPECT_EQ(Parse("write 24C02 a.bin --help").options->command, Command::Help);
}

TEST(CliOptions, MistakesAreNamed) {
    // Shared by the ways a password can appear in a connection string: between user and host, as a
    // query parameter, and as a libpq key. A user name alone, as in line@db, is accepted.
    constexpr const char* kNoPassword = "option '--serial-db' takes no password: every user of this computer can read a "
                                        "command line. Put it in ~/.pgpass (or the file PGPASSFILE names)";
    // Messages are compared whole, so a change of wording has to be made here too. Several rows
    // sit just past a limit: step 0x1000000 is one more than 24 bits hold, 0x1F is one below its
    // start 0x20, and /33 and /129 are one more than the bits of an IPv4 and an IPv6 address. "-n
    // -3" shows that a word starting with a dash is still taken as the option's value.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"", "no command given"},
        {"program 24C02", "unknown command 'program'"},
        {"identify --gate 1s", "option '--gate' does not go with identify"},
        {"count --gate 2s", "option '--gate' takes 10ms, 100ms, 1s or 10s, not '2s'"},
        {"count --input 5", "option '--input' takes 1 (the 1:1 input) or 10 (the 10:1 input), not '5'"},
        {"count -n", "option '-n' needs a value"},
        {"count -n -3", "option '-n' takes a number of readings (0 runs until interrupted), not '-3'"},
        {"count --baud 0", "option '--baud' takes a speed in bits per second, such as 115200, not '0'"},
        {"count --json=yes", "option '--json' takes no value"},
        {"read 24C02", "read needs the file to write: -o FILE (.bin for raw bytes, any other name for Intel HEX)"},
        {"write 24C02", "usage: meter-cli write CHIP FILE"},
        {"blank 24C02 extra", "usage: meter-cli blank CHIP"},
        {"sweep --start 1M", "--start and --end go together"},
        {"sweep --start 2M --end 1M", "the end frequency is below the start"},
        {"sweep --start 1M --end 2M --words 1:2", "give either --start and --end, or --words"},
        {"sweep --words 1", "option '--words' takes START:STEP, a 32-bit start word and a 24-bit step word (0x for hex), not '1'"},
        {"sweep --words 1:0x1000000", "option '--words' takes START:STEP, a 32-bit start word and a 24-bit step word (0x for hex), not '1:0x1000000'"},
        {"write 24C02 a.bin --serial-format be", "--serial-format, --serial-state, --serial-db and --log go with --serial"},
        {"write 24C02 a.bin --log a.csv", "--serial-format, --serial-state, --serial-db and --log go with --serial"},
        {"write 24C02 a.bin --serial 0:2:1 --serial-db postgresql:// --serial-state a.serial",
         "--serial-state and --serial-db are two places for the next number: give one"},
        {"write 24C02 a.bin --serial 0:2:1 --serial-db postgresql://line:secret@db/serials", kNoPassword},
        {"write 24C02 a.bin --serial 0:2:1 --serial-db postgres://db/serials?sslmode=require&password=secret", kNoPassword},
        {"identify --port ttyUSB0 --port ttyUSB1", "only write drives several instruments: give one --port"},
        {"write 24C02 a.bin --port ttyUSB0 --port ttyUSB0", "option '--port' names ttyUSB0 twice"},
        {"identify --port", "option '--port' needs a value"},
        {"checksum a.bin --range 0x20:0x1F",
         "option '--range' takes FIRST:LAST, two addresses with the second not below the first (0x for hex), not '0x20:0x1F'"},
        {"checksum", "usage: meter-cli checksum FILE"},
        {"read 24C02 -o a.bin --range 0:1", "option '--range' does not go with read"},
        {"serve --allow 192.168.1.7", "option '--allow' takes NETWORK/BITS, such as 192.168.1.0/24 or fd00::/64, not '192.168.1.7'"},
        {"serve --allow 192.168.1.0/33", "option '--allow' takes NETWORK/BITS, such as 192.168.1.0/24 or fd00::/64, not '192.168.1.0/33'"},
        {"serve --allow fd00::/129", "option '--allow' takes NETWORK/BITS, such as 192.168.1.0/24 or fd00::/64, not 'fd00::/129'"},
        {"serve --allow lab/24", "option '--allow' takes NETWORK/BITS, such as 192.168.1.0/24 or fd00::/64, not 'lab/24'"},
    };
    // EXPECT lets the remaining rows run after a failure, and the printed line tells which row it
    // was.
    for (const auto& c : cases) {
        const ParsedCommandLine parsed = Parse(c.line);
        EXPECT_FALSE(parsed.options) << c.line;
        EXPECT_EQ(parsed.error, c.error) << c.line;
    }
    // libpq's key=value form, one word with its spaces as a shell passes it.
    const std::vector<std::string> words{"write", "24C02", "a.bin", "--serial", "0:2:1", "--serial-db",
                                         "host=db user=line password = secret"};
    // libpq allows spaces around the equals sign, so "password = secret" has to be recognised as
    // well as the tight form.
    EXPECT_EQ(ParseCliOptions(words, "/home/bench").error, kNoPassword);
    // The key must match as a whole: passwordless merely begins with the same letters and is let
    // through.
    const std::vector<std::string> without{"write", "24C02", "a.bin", "--serial", "0:2:1", "--serial-db",
                                           "host=db user=line passwordless=1"};
    EXPECT_TRUE(ParseCliOptions(without, "/home/bench").options);
}

// A number without a unit is in seconds, so "0.01" is the 10 ms gate, index 3. The index grows as
// the gate gets shorter. "1ms" is a well-formed time but no gate of the counter, and gives nullopt
// just as "fast" does.
TEST(CliOptions, GatesByTimeOrSeconds) {
    const struct {
        const char* text;
        std::optional<std::uint8_t> index;
    } cases[] = {{"10s", 0}, {"1s", 1}, {"100ms", 2}, {"10ms", 3}, {"10 ms", 3}, {"0.01", 3},
                 {"0.1", 2}, {"1", 1},  {"10", 0},    {"1ms", std::nullopt}, {"fast", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(ParseGate(c.text), c.index) << c.text;
}

}  // namespace
}  // namespace metercli
