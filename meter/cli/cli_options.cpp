#include "cli_options.h"

// Project
#include "afm/frequency_text.h"
#include "cli/exit_status.h"
#include "control/meter_options.h"
#include "protocol/command_bytes.h"

// Standard
#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <limits>

// System
#include <arpa/inet.h>

namespace metercli {

namespace {

struct CommandName {
    std::string_view name;
    Command command;
    std::size_t leastArguments;
    std::size_t mostArguments;
    std::string_view argumentsText;  // for the usage error
};
constexpr CommandName kCommands[] = {
    {"identify", Command::Identify, 0, 0, ""},
    {"count", Command::Count, 0, 0, ""},
    {"sweep", Command::Sweep, 0, 0, ""},
    {"read", Command::Read, 1, 1, "CHIP"},
    {"write", Command::Write, 2, 2, "CHIP FILE"},
    {"verify", Command::Verify, 2, 2, "CHIP FILE"},
    {"blank", Command::Blank, 1, 1, "CHIP"},
    {"upgrade", Command::Upgrade, 1, 1, "FILE"},
    {"chips", Command::Chips, 0, 1, "[PATTERN]"},
    {"serve", Command::Serve, 0, 0, ""},
    {"checksum", Command::Checksum, 1, 1, "FILE"},
};

// The commands an option applies to, as bits of their Command values.
using CommandSet = unsigned;
constexpr CommandSet Bit(Command command) { return 1U << static_cast<unsigned>(command); }
constexpr CommandSet kLink = Bit(Command::Identify) | Bit(Command::Count) | Bit(Command::Sweep) | Bit(Command::Read) |
                             Bit(Command::Write) | Bit(Command::Verify) | Bit(Command::Blank) | Bit(Command::Upgrade) |
                             Bit(Command::Serve);
constexpr CommandSet kChip = Bit(Command::Read) | Bit(Command::Write) | Bit(Command::Verify) | Bit(Command::Blank);
constexpr CommandSet kAll = kLink | Bit(Command::Chips) | Bit(Command::Checksum);

// The parser checks the command and fetches the value before it calls apply, so apply only has to
// judge the text. An option without a value gets an empty string.
struct OptionRule {
    std::string_view name;   // with its dashes
    std::string_view alias;  // a short form, or empty
    bool takesValue;
    CommandSet commands;
    // Takes the value; returns what is wrong with it, or nothing.
    std::function<std::string(CliOptions&, const std::string&, const std::filesystem::path&)> apply;
};

// Reads an unsigned number, decimal or hexadecimal with 0x, and only if the whole text is one:
// "0x1F" gives 31 and "010" gives ten, while "12k", "-5", a lone "0x" and anything beyond 64 bits
// give nothing.
std::optional<std::uint64_t> ParseWhole(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // from_chars does not accept the 0x prefix itself, even in base 16; left in, "0x1F" would
        // stop after the zero.
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars reports success when it stops at a character it cannot read, so the end is
    // compared too; otherwise "12k" would pass as 12.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Whether a libpq connection, as a URI (postgresql://user:secret@host/db, ?password=) or as key=value words
// (password=secret), carries a password.
bool ConnectionHasPassword(std::string_view connection) {
    std::string lower;
    for (const char c : connection) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.starts_with("postgresql://") || lower.starts_with("postgres://")) {
        const std::string_view rest = std::string_view(lower).substr(lower.find("//") + 2);
        const std::size_t at = rest.find('@');
        const std::size_t slash = rest.find('/');
        if (at != std::string_view::npos && (slash == std::string_view::npos || at < slash) &&
            rest.substr(0, at).find(':') != std::string_view::npos)
            return true;
        const std::size_t query = rest.find('?');
        if (query == std::string_view::npos) return false;
        const std::string_view parameters = rest.substr(query);
        return parameters.find("?password=") != std::string_view::npos ||
               parameters.find("&password=") != std::string_view::npos;
    }
    for (std::size_t word = lower.find("password"); word != std::string::npos; word = lower.find("password", word + 1)) {
        const bool starts = word == 0 || std::isspace(static_cast<unsigned char>(lower[word - 1]));
        std::size_t after = word + 8;
        while (after < lower.size() && std::isspace(static_cast<unsigned char>(lower[after]))) ++after;
        if (starts && after < lower.size() && lower[after] == '=') return true;
    }
    return false;
}

std::string Bad(std::string_view option, const std::string& value, std::string_view expected) {
    return "option '" + std::string(option) + "' takes " + std::string(expected) + ", not '" + value + "'";
}

std::vector<OptionRule> Rules() {
    using Options = CliOptions;
    using Path = std::filesystem::path;
    return {
        {"--port", "", true, kLink,
         [](Options& o, const std::string& v, const Path& here) {
             const std::string port = control::PortFromCommandLine(v, here);
             if (port.empty()) return std::string("option '--port' needs a device, for example /dev/ttyUSB0");
             if (std::find(o.ports.begin(), o.ports.end(), port) != o.ports.end())
                 return "option '--port' names " + port + " twice";
             o.ports.push_back(port);
             o.port = o.ports.front();
             return std::string();
         }},
        {"--baud", "", true, kLink,
         [](Options& o, const std::string& v, const Path&) {
             const std::optional<std::uint64_t> baud = ParseWhole(v);
             if (!baud || *baud == 0 || *baud > std::numeric_limits<std::uint32_t>::max())
                 return Bad("--baud", v, "a speed in bits per second, such as 115200");
             o.baud = static_cast<std::uint32_t>(*baud);
             return std::string();
         }},
        {"--settings", "", true, kLink,
         [](Options& o, const std::string& v, const Path&) {
             o.settingsFile = v;
             return std::string();
         }},
        {"--catalogue", "", true, kChip | Bit(Command::Chips) | Bit(Command::Serve) | Bit(Command::Checksum),
         [](Options& o, const std::string& v, const Path&) {
             o.catalogueFile = v;
             return std::string();
         }},
        {"--json", "", false, kAll,
         [](Options& o, const std::string&, const Path&) {
             o.json = true;
             return std::string();
         }},
        {"--gate", "", true, Bit(Command::Count),
         [](Options& o, const std::string& v, const Path&) {
             o.gateIndex = ParseGate(v);
             return o.gateIndex ? std::string() : Bad("--gate", v, "10ms, 100ms, 1s or 10s");
         }},
        {"--input", "", true, Bit(Command::Count),
         [](Options& o, const std::string& v, const Path&) {
             if (v == "1" || v == "1:1")
                 o.inputIndex = 0;
             else if (v == "10" || v == "10:1")
                 o.inputIndex = protocol::COUNTER_DIVIDED_INPUT_INDEX;
             else
                 return Bad("--input", v, "1 (the 1:1 input) or 10 (the 10:1 input)");
             return std::string();
         }},
        {"--count", "-n", true, Bit(Command::Count) | Bit(Command::Sweep),
         [](Options& o, const std::string& v, const Path&) {
             const std::optional<std::uint64_t> n = ParseWhole(v);
             if (!n) return Bad("-n", v, "a number of readings (0 runs until interrupted)");
             o.repeat = *n;
             return std::string();
         }},
        {"--csv", "", true, Bit(Command::Count) | Bit(Command::Sweep),
         [](Options& o, const std::string& v, const Path&) {
             o.csvFile = v;
             return std::string();
         }},
        {"--start", "", true, Bit(Command::Sweep),
         [](Options& o, const std::string& v, const Path&) {
             o.startHz = afm::ParseFrequencyHz(v);
             return o.startHz ? std::string() : Bad("--start", v, "a frequency such as 455000, 455k or 10.7M");
         }},
        {"--end", "", true, Bit(Command::Sweep),
         [](Options& o, const std::string& v, const Path&) {
             o.endHz = afm::ParseFrequencyHz(v);
             return o.endHz ? std::string() : Bad("--end", v, "a frequency such as 465000, 465k or 10.8M");
         }},
        {"--words", "", true, Bit(Command::Sweep),
         [](Options& o, const std::string& v, const Path&) {
             const std::size_t colon = v.find_first_of(":,");
             const std::optional<std::uint64_t> start = ParseWhole(std::string_view(v).substr(0, colon));
             const std::optional<std::uint64_t> step =
                 colon == std::string::npos ? std::nullopt : ParseWhole(std::string_view(v).substr(colon + 1));
             if (!start || !step || *start > 0xFFFFFFFF || *step > 0xFFFFFF)
                 return Bad("--words", v, "START:STEP, a 32-bit start word and a 24-bit step word (0x for hex)");
             o.words = SweepWords{static_cast<std::uint32_t>(*start), static_cast<std::uint32_t>(*step)};
             return std::string();
         }},
        {"--analysis", "", false, Bit(Command::Sweep),
         [](Options& o, const std::string&, const Path&) {
             o.analysis = true;
             return std::string();
         }},
        {"--output", "-o", true, Bit(Command::Read),
         [](Options& o, const std::string& v, const Path&) {
             o.outputFile = v;
             return std::string();
         }},
        {"--no-verify", "", false, Bit(Command::Write),
         [](Options& o, const std::string&, const Path&) {
             o.verify = false;
             return std::string();
         }},
        {"--serial", "", true, Bit(Command::Write),
         [](Options& o, const std::string& v, const Path&) {
             o.serial = v;
             return std::string();
         }},
        {"--serial-format", "", true, Bit(Command::Write),
         [](Options& o, const std::string& v, const Path&) {
             o.serialFormat = v;
             return std::string();
         }},
        {"--serial-state", "", true, Bit(Command::Write),
         [](Options& o, const std::string& v, const Path&) {
             o.serialStateFile = v;
             return std::string();
         }},
        {"--log", "", true, Bit(Command::Write),
         [](Options& o, const std::string& v, const Path&) {
             o.serialLogFile = v;
             return std::string();
         }},
        {"--serial-db", "", true, Bit(Command::Write),
         [](Options& o, const std::string& v, const Path&) {
             o.serialDatabase = v;
             if (v.empty())
                 return std::string("option '--serial-db' needs a connection, for example postgresql://line@dbhost/serials");
             // Every user of the computer can read a command line.
             if (ConnectionHasPassword(v))
                 return std::string("option '--serial-db' takes no password: every user of this computer can read a "
                                    "command line. Put it in ~/.pgpass (or the file PGPASSFILE names)");
             return std::string();
         }},
        {"--listen", "", true, Bit(Command::Serve),
         [](Options& o, const std::string& v, const Path&) {
             const std::optional<ListenPlace> place = ParseListenPlace(v);
             if (!place) return Bad("--listen", v, "ADDRESS:PORT, such as 127.0.0.1:5025 or [::1]:5025");
             o.listenAddress = place->address;
             o.listenPort = place->port;
             return std::string();
         }},
        {"--allow", "", true, Bit(Command::Serve),
         [](Options& o, const std::string& v, const Path&) {
             if (!IsNetwork(v)) return Bad("--allow", v, "NETWORK/BITS, such as 192.168.1.0/24 or fd00::/64");
             o.allowedNetworks.push_back(v);
             return std::string();
         }},
        {"--no-announce", "", false, Bit(Command::Serve),
         [](Options& o, const std::string&, const Path&) {
             o.announce = false;
             return std::string();
         }},
        {"--chip", "", true, Bit(Command::Checksum),
         [](Options& o, const std::string& v, const Path&) {
             o.chip = v;
             return v.empty() ? std::string("option '--chip' needs a chip's name, as 'meter-cli chips' lists it")
                              : std::string();
         }},
        {"--range", "", true, Bit(Command::Checksum),
         [](Options& o, const std::string& v, const Path&) {
             const std::size_t colon = v.find(':');
             const std::optional<std::uint64_t> first = ParseWhole(std::string_view(v).substr(0, colon));
             const std::optional<std::uint64_t> last =
                 colon == std::string::npos ? std::nullopt : ParseWhole(std::string_view(v).substr(colon + 1));
             if (!first || !last || *last < *first)
                 return Bad("--range", v, "FIRST:LAST, two addresses with the second not below the first (0x for hex)");
             o.range = AddressRange{*first, *last};
             return std::string();
         }},
        {"--repeat", "", false, Bit(Command::Write),
         [](Options& o, const std::string&, const Path&) {
             o.repeatChips = true;
             return std::string();
         }},
    };
}

// What the options say together that each alone cannot.
std::string CheckTogether(const CliOptions& options) {
    if (options.command == Command::Read && options.outputFile.empty())
        return "read needs the file to write: -o FILE (.bin for raw bytes, any other name for Intel HEX)";
    if (options.command == Command::Sweep) {
        if (options.words && (options.startHz || options.endHz)) return "give either --start and --end, or --words";
        if (options.startHz.has_value() != options.endHz.has_value()) return "--start and --end go together";
        if (options.startHz && *options.endHz < *options.startHz) return "the end frequency is below the start";
    }
    if (options.ports.size() > 1 && options.command != Command::Write)
        return "only write drives several instruments: give one --port";
    if (options.serial.empty() && (!options.serialFormat.empty() || !options.serialStateFile.empty() ||
                                   !options.serialLogFile.empty() || !options.serialDatabase.empty()))
        return "--serial-format, --serial-state, --serial-db and --log go with --serial";
    if (!options.serialDatabase.empty() && !options.serialStateFile.empty())
        return "--serial-state and --serial-db are two places for the next number: give one";
    return {};
}

}  // namespace

// Returns either options or an error text, not both. A request for help is a success with the
// command set to Help, even if options before it were already stored.
ParsedCommandLine ParseCliOptions(std::span<const std::string> arguments, const std::filesystem::path& currentFolder) {
    if (arguments.empty()) return {std::nullopt, "no command given"};
    CliOptions options;
    const std::string& first = arguments.front();
    // Whatever follows help or version is not looked at, so `help nonsense` still shows the help.
    if (first == "-h" || first == "--help" || first == "help") {
        options.command = Command::Help;
        return {options, {}};
    }
    if (first == "-v" || first == "--version") {
        options.command = Command::Version;
        return {options, {}};
    }
    // The name must match exactly, case included, and must come first: `--json count` fails with
    // "--json" as an unknown command.
    const auto named = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&first](const CommandName& entry) { return entry.name == first; });
    if (named == std::end(kCommands)) return {std::nullopt, "unknown command '" + first + "'"};
    options.command = named->command;

    const std::vector<OptionRule> rules = Rules();
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty string count as plain arguments. So does everything after "--",
        // which lets a file name begin with a dash.
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            options.arguments.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Help wins wherever it stands, unless an earlier error ended the parse, "--" came before
        // it, or an option took it as its value, as in `read CHIP -o --help`.
        if (argument == "-h" || argument == "--help") {
            options.command = Command::Help;
            return {options, {}};
        }
        // Only long options split at the equals sign, and at the first one: "--csv=a=b.csv" gives
        // the value "a=b.csv". A short "-n=5" is looked up whole and is therefore unknown.
        const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
        const std::string name = argument.substr(0, equals);
        const auto rule = std::find_if(rules.begin(), rules.end(), [&name](const OptionRule& r) {
            return r.name == name || (!r.alias.empty() && r.alias == name);
        });
        if (rule == rules.end()) return {std::nullopt, "unknown option '" + name + "'"};
        if (!(rule->commands & Bit(options.command)))
            return {std::nullopt, "option '" + name + "' does not go with " + std::string(named->name)};
        std::string value;
        if (rule->takesValue) {
            // "--csv=" supplies an empty value, which is still a value; the next argument is then
            // left alone.
            if (equals != std::string::npos)
                value = argument.substr(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return {std::nullopt, "option '" + name + "' needs a value"};
        } else if (equals != std::string::npos) {
            return {std::nullopt, "option '" + name + "' takes no value"};
        }
        // Each rule assigns rather than adds, so a repeated option keeps its last value: `--baud
        // 9600 --baud 115200` leaves 115200.
        if (std::string error = rule->apply(options, value, currentFolder); !error.empty()) return {std::nullopt, error};
    }
    // `read` without a chip has 0 arguments where 1 is required, and gives "usage: meter-cli read
    // CHIP".
    if (options.arguments.size() < named->leastArguments || options.arguments.size() > named->mostArguments) {
        std::string usage = std::string(named->name);
        if (!named->argumentsText.empty()) usage += " " + std::string(named->argumentsText);
        return {std::nullopt, "usage: meter-cli " + usage};
    }
    if (std::string error = CheckTogether(options); !error.empty()) return {std::nullopt, error};
    return {options, {}};
}

// Splits at the last colon, as an IPv6 address has colons of its own: "[::1]:5025" splits at
// position 5 into "[::1]" and "5025", and the brackets are then removed. The address itself is not
// checked, so a host name passes through.
std::optional<ListenPlace> ParseListenPlace(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    // Refusing a colon in first place also guarantees that the address has a first character to
    // look at below.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view address = text.substr(0, colon);
    if (address.front() == '[') {
        // Fewer than three characters means nothing between the brackets, as in "[]".
        if (address.size() < 3 || address.back() != ']') return std::nullopt;
        address = address.substr(1, address.size() - 2);
    } else if (address.find(':') != std::string_view::npos) {
        return std::nullopt;  // an IPv6 address needs its brackets, or its last group reads as the port
    }
    const std::optional<std::uint64_t> port = ParseWhole(text.substr(colon + 1));
    // An empty port has already failed in ParseWhole; 0 is let through. The check must come before
    // the cast, or 65536 would turn into 0.
    if (!port || *port > 65535) return std::nullopt;
    return ListenPlace{std::string(address), static_cast<std::uint16_t>(*port)};
}

bool IsNetwork(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return false;
    const std::string address(text.substr(0, slash));
    const std::optional<std::uint64_t> bits = ParseWhole(text.substr(slash + 1));
    unsigned char bytes[16];
    if (::inet_pton(AF_INET, address.c_str(), bytes) == 1) return bits && *bits <= 32;
    if (::inet_pton(AF_INET6, address.c_str(), bytes) == 1) return bits && *bits <= 128;
    return false;
}

std::optional<std::uint8_t> ParseGate(std::string_view text) {
    // Milliseconds, from "10ms", "10 ms", "1s" or seconds without a unit.
    std::string compact;
    // Spaces go and letters become lower case, so "10 MS" is compared as "10ms". The cast to
    // unsigned char is needed because tolower is undefined for negative values.
    for (char c : text)
        if (c != ' ') compact += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Stays at -1 when no spelling below matches, so that the search finds no gate.
    std::int64_t milliseconds = -1;
    // Spellings are compared as text, not as numbers: "0.1" means 100 ms, but "1.0" and "1000" are
    // not recognised.
    if (compact == "10ms" || compact == "0.01" || compact == "0.01s") milliseconds = 10;
    if (compact == "100ms" || compact == "0.1" || compact == "0.1s") milliseconds = 100;
    if (compact == "1s" || compact == "1" || compact == "1000ms") milliseconds = 1000;
    if (compact == "10s" || compact == "10") milliseconds = 10000;
    // The index comes from the gate's duration, so the table may be reordered without touching
    // this code. count() is compared with no unit conversion, which requires the table's times to
    // be in milliseconds.
    for (std::size_t index = 0; index < protocol::COUNTER_GATES.size(); ++index)
        if (protocol::COUNTER_GATES[index].time.count() == milliseconds) return static_cast<std::uint8_t>(index);
    return std::nullopt;
}

namespace {

// The exit status table, each meaning wrapped under its own column.
std::string ExitStatusHelp() {
    constexpr std::size_t WIDTH = 79;
    const std::string indent(7, ' ');
    std::string text = "Exit status:\n";
    for (const ExitStatusRow& row : EXIT_STATUS_TABLE) {
        std::string line = "  " + std::to_string(row.status);
        line.resize(indent.size(), ' ');
        std::size_t start = 0;
        bool first = true;
        while (start < row.meaning.size()) {
            std::size_t end = row.meaning.find(' ', start);
            if (end == std::string_view::npos) end = row.meaning.size();
            const std::string_view word = row.meaning.substr(start, end - start);
            if (!first && line.size() + 1 + word.size() > WIDTH) {
                text += line + "\n";
                line = indent;
                first = true;
            }
            if (!first) line += ' ';
            line += word;
            first = false;
            start = end + 1;
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace

std::string CliHelpText(const std::filesystem::path& settingsFile) {
    return "Usage: meter-cli COMMAND [ARGUMENT]... [OPTION]...\n"
           "Runs one job of the bench instrument over its serial port and exits.\n"
           "\n"
           "Commands:\n"
           "  identify                    connect and print the instrument's identification\n"
           "  count [-n N] [--gate G] [--input 1|10] [--csv FILE]\n"
           "                              N readings of the counter (default 1; 0 until Ctrl+C), then the\n"
           "                              statistics; G is 10ms, 100ms, 1s or 10s\n"
           "  sweep [-n N] [--start HZ --end HZ | --words START:STEP] [--csv FILE] [--analysis]\n"
           "                              N frequency-response sweeps (default 1; 0 until Ctrl+C); HZ takes\n"
           "                              k and M (455k, 10.7M); FILE holds the latest sweep; --analysis adds\n"
           "                              the peak, -3/-6/-20/-40/-60 dB bands, centre, Q and shape factor\n"
           "  read CHIP -o FILE           read the chip into FILE (.bin raw, else Intel HEX)\n"
           "  write CHIP FILE [--no-verify]\n"
           "                              write FILE to the chip, then verify it\n"
           "  verify CHIP FILE            compare the chip with FILE\n"
           "  blank CHIP                  check that the chip is blank (all bytes 0xFF)\n"
           "  upgrade FILE                send a firmware file to the instrument's loader\n"
           "  chips [PATTERN]             list the catalogue's chips (PATTERN as in the shell: 24C*)\n"
           "  checksum FILE [--chip CHIP] [--range FIRST:LAST]\n"
           "                              print the checksums (CRC-32, CRC-16/CCITT-FALSE, CRC-16/MODBUS,\n"
           "                              CRC-8, sum-8, sum-16, XOR-8) of an image file, or of addresses\n"
           "                              FIRST to LAST of it; no instrument needed. A .bin file is taken as\n"
           "                              it is; with --chip, the file as write would send it to that chip\n"
           "                              (a hex file needs --chip)\n"
           "  serve [--listen ADDRESS:PORT] [--allow NETWORK/BITS]... [--no-announce]\n"
           "                              answer SCPI commands over TCP (default 127.0.0.1:5025) until\n"
           "                              Ctrl+C; one client at a time; with --allow (repeatable, such as\n"
           "                              192.168.1.0/24 or fd00::/64) only clients of those networks may\n"
           "                              connect. Announced over mDNS (DNS-SD, _scpi-raw._tcp) where the\n"
           "                              address is reached, unless --no-announce\n"
           "\n"
           "Production (write):\n"
           "  --serial ADDR:BYTES:START[:STEP]  stamp a serial number into each chip's image at ADDR; each\n"
           "                                    number is taken for good before its chip is written, and a\n"
           "                                    chip that fails skips its number rather than pass it on\n"
           "  --serial-format le|be|ascii       how the number is written (default le)\n"
           "  --serial-state FILE               where the next number is kept (default: FILE.serial);\n"
           "                                    several runs on this computer may share one file\n"
           "  --serial-db postgresql://USER@HOST/DB\n"
           "                                    take the numbers from a PostgreSQL database that the PCs\n"
           "                                    of a line share, instead of a state file (the password\n"
           "                                    belongs in ~/.pgpass, not in the connection)\n"
           "  --log FILE                        a CSV line for every number taken and for how its chip\n"
           "                                    ended\n"
           "  --repeat                          program chip after chip; Enter for the next, q to stop\n"
           "  --port DEVICE --port DEVICE ...   one instrument on each port, all written at once; with\n"
           "                                    --repeat one Enter starts the next chip on every one of\n"
           "                                    them, once all have ended theirs. Result lines begin with\n"
           "                                    the port; a summary per port and in all. The exit status\n"
           "                                    is the highest of the ports' (130 after Ctrl+C). A\n"
           "                                    serial-number source that fails stops the line with 3\n"
           "\n"
           "Options:\n"
           "  --port DEVICE      the serial port for this run (/dev/ttyUSB0, ttyUSB0, COM1); auto: the one\n"
           "                     serial device that answers as the instrument (4 when none does, 2 when\n"
           "                     several do: they are listed)\n"
           "  --baud N           the line speed for this run\n"
           "  --settings FILE    the settings file to use instead of meter's\n"
           "  --catalogue FILE   the chip catalogue to use instead of the one meter finds\n"
           "  --json             one JSON object per result line\n"
           "  -h, --help         show this help and exit\n"
           "  -v, --version      show the version and exit\n"
           "\n" +
           ExitStatusHelp() +
           "\n"
           "Settings file: " +
           settingsFile.string() +
           "\n"
           "The port and line settings and the AFM and counter settings are read from it and never written.\n";
}

}  // namespace metercli
