/*
 * Turns the command line into the simulator's settings, or into one error text that names what was
 * wrong. A reader object walks the arguments once from left to right, takes a value from the same
 * argument or the next one, and stops at the first failure. Choices that depend on several options
 * wait until the walk is over, so the options may come in any order. Fault rules have a small
 * grammar of their own, and the command names in it are derived from the protocol's command table,
 * which the help text lists too.
 */
#include "instrument-sim/sim_options.h"

// Project
#include "instrument-sim/response_model.h"
#include "afm/sweep_words.h"

// Standard
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace sim {

namespace {

// The words that may stand first after the colon of a fault rule. ParseFaultRule compares the
// whole word, case included, so "Late" is refused.
constexpr std::array<std::pair<std::string_view, FaultKind>, 6> FAULT_KINDS{{
    {"silent", FaultKind::Silent},
    {"wrong-ack", FaultKind::WrongAcknowledge},
    {"garbage", FaultKind::Garbage},
    {"late", FaultKind::Late},
    {"short", FaultKind::CutShort},
    {"vanish", FaultKind::Vanish},
}};

// The options that need a value. ReadOne looks here before it fetches one, so an unknown option is
// reported as such and not as lacking a value. A new option with a value needs an entry here and a
// branch in ReadOne: without the entry it is unknown, and without the branch its value is accepted
// and dropped.
constexpr std::array<std::string_view, 16> VALUE_OPTIONS{
    "--link",      "--transcript", "--identity", "--input-hz", "--input-wander", "--time-scale",
    "--reference-clock", "--multiplier", "--model", "--corner-hz", "--q",      "--level",
    "--chip-image", "--baud",      "--fault",     "--reappear-after",
};

// "CMD_COUNTER_SETUP" is "counter-setup" on the command line.
std::string OptionName(std::string_view commandName) {
    constexpr std::string_view prefix = "CMD_";
    if (commandName.starts_with(prefix)) commandName.remove_prefix(prefix.size());
    std::string name;
    for (const char character : commandName) {
        // The cast matters because tolower is undefined for a negative char other than EOF.
        name += character == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    return name;
}

// Builds the option name of one table entry after another and compares it, so a command added to
// the protocol's table can be used in fault rules with no change here.
std::optional<protocol::Command> CommandByOptionName(std::string_view name) {
    for (const protocol::CommandDescription& description : protocol::COMMANDS) {
        if (OptionName(description.name) == name) return description.command;
    }
    return std::nullopt;
}

// Keeps empty parts: "a,,b" gives "a", "" and "b", and an empty text gives one empty part, so the
// result has at least one element. The parts are views into the text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t end = text.find(separator); end != text.npos; end = text.find(separator)) {
        parts.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    parts.push_back(text);
    return parts;
}

// Decimal, or hexadecimal after "0x".
std::optional<std::uint32_t> ParseUnsigned(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up, so "10k" is refused, as are "0x" with nothing after it,
    // "-1", and 4294967296, which does not fit in 32 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Takes plain or exponent notation, so "1e6" is 1000000, but no unit or space after the number.
std::optional<double> ParseNonNegative(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars also accepts "inf" and "nan", which would otherwise pass into the frequency and
    // level calculations.
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

// Everything that must hold once all options are read.
std::string CheckConsistency(const SimOptions& options) {
    const InstrumentConfig& instrument = options.instrument;
    // With the multiplier left to the sweep set-up, the PC may ask for it at any time later, so
    // that mode is checked as strictly as "on". The highest clock that fits is 715827882 Hz, as
    // six times that is 4294967292.
    if (instrument.multiplier != MultiplierMode::Off && !afm::SystemClockHz(instrument.referenceClockHz, 1)) {
        return "--reference-clock: six times the clock must fit in 32 bits (or use --multiplier off)";
    }
    return {};
}

// Holds the position in the argument list and the option being read, which the helper methods
// share. A repeated option replaces its earlier value, except --fault, which adds a rule. An
// object serves for one Read, since the position is not rewound.
class COptionReader {
public:
    explicit COptionReader(std::span<const std::string_view> arguments) : m_arguments(arguments) {}

    ParsedOptions Read() {
        SimOptions options;
        bool qGiven = false;
        while (m_next < m_arguments.size()) {
            std::string_view argument = m_arguments[m_next++];
            // Without this, a value given with "=" to the option before would be taken for this
            // one.
            m_inlineValue.reset();
            // Only the first "=" divides, so "--fault=counter-setup:late=500" keeps
            // "counter-setup:late=500" as its value. Arguments without two leading dashes are not
            // split.
            if (const std::size_t equals = argument.find('='); argument.starts_with("--") && equals != argument.npos) {
                m_inlineValue = argument.substr(equals + 1);
                argument = argument.substr(0, equals);
            }
            m_option = argument;
            if (!ReadOne(options, qGiven)) return {std::nullopt, m_error};
        }
        // Settled after the loop because --q may come before or after --model. The band-pass
        // default of 5 would give a low-pass a peak of five times its pass-band level at the
        // corner.
        if (!qGiven && options.instrument.response.kind == ResponseKind::LowPass) {
            options.instrument.response.q = LOW_PASS_DEFAULT_Q;
        }
        if (std::string error = CheckConsistency(options); !error.empty()) return {std::nullopt, error};
        return {std::move(options), {}};
    }

private:
    // Flat to the corner, with no peak.
    static constexpr double LOW_PASS_DEFAULT_Q = 0.7071;

    // Handles the option in m_option: first the switches, which take no value, then the options in
    // VALUE_OPTIONS. False means that m_error has been set and reading must stop.
    bool ReadOne(SimOptions& options, bool& qGiven) {
        InstrumentConfig& instrument = options.instrument;
        if (m_option == "--help" || m_option == "-h") {
            options.help = true;
            return true;
        }
        if (m_option == "--chip-write-protected") {
            instrument.chipWriteProtected = true;
            return true;
        }
        if (m_option == "--exit-with-parent") {
            options.exitWithParent = true;
            return true;
        }
        if (std::find(VALUE_OPTIONS.begin(), VALUE_OPTIONS.end(), m_option) == VALUE_OPTIONS.end()) {
            m_error = "unknown option " + std::string(m_option);
            return false;
        }
        const std::optional<std::string_view> value = Value();
        if (!value) return false;
        if (m_option == "--link") {
            options.link = std::filesystem::path(*value);
        } else if (m_option == "--transcript") {
            options.transcript = std::filesystem::path(*value);
        } else if (m_option == "--identity") {
            if (value->size() > instrument.identity.size()) return Fail("at most 8 bytes");
            // Clears the default text first: "AB" copied over "SIM 1.0" would otherwise leave "ABM
            // 1.0".
            instrument.identity.fill(0);
            std::copy(value->begin(), value->end(), instrument.identity.begin());
        } else if (m_option == "--input-hz") {
            return Store(ParseNonNegative(*value), instrument.inputHz);
        } else if (m_option == "--input-wander") {
            return Store(ParseNonNegative(*value), instrument.inputWanderHz);
        } else if (m_option == "--time-scale") {
            return Store(ParseNonNegative(*value), instrument.gateTimeScale);
        } else if (m_option == "--reference-clock") {
            return Store(ParseUnsigned(*value), instrument.referenceClockHz);
        } else if (m_option == "--multiplier") {
            if (*value == "wire") {
                instrument.multiplier = MultiplierMode::FromSweepSetup;
            } else if (*value == "on") {
                instrument.multiplier = MultiplierMode::On;
            } else if (*value == "off") {
                instrument.multiplier = MultiplierMode::Off;
            } else {
                return Fail("wire, on or off");
            }
        } else if (m_option == "--model") {
            if (*value == "band-pass") {
                instrument.response.kind = ResponseKind::BandPass;
            } else if (*value == "low-pass") {
                instrument.response.kind = ResponseKind::LowPass;
            } else {
                return Fail("band-pass or low-pass");
            }
        } else if (m_option == "--corner-hz") {
            // Zero is refused because GainAt divides by the corner frequency.
            return StorePositive(ParseNonNegative(*value), instrument.response.cornerHz);
        } else if (m_option == "--q") {
            qGiven = true;
            // Zero is refused because the low-pass formula divides by q, and a band-pass would
            // have a gain of 1 at every frequency above 0.
            return StorePositive(ParseNonNegative(*value), instrument.response.q);
        } else if (m_option == "--level") {
            const std::optional<double> volts = ParseNonNegative(*value);
            // Only a number that was read can be out of range here; a text that is no number goes
            // on to Store, which reports it as such.
            if (volts && *volts > DETECTOR_FULL_SCALE_VOLTS) return Fail("0 to 5 volts");
            return Store(volts, instrument.response.passVolts);
        } else if (m_option == "--chip-image") {
            instrument.chipImage = std::filesystem::path(*value);
        } else if (m_option == "--baud") {
            return Store(ParseUnsigned(*value), instrument.baud);
        } else if (m_option == "--fault") {
            const std::optional<FaultRule> rule = ParseFaultRule(*value);
            if (!rule) return Fail("COMMAND:KIND[=AMOUNT][,skip=N][,times=N], see --help");
            instrument.faults.push_back(*rule);
        } else if (m_option == "--reappear-after") {
            if (*value == "never") {
                // No delay at all means that the device stays away and the server ends, unlike 0,
                // which is a delay of no length.
                options.reappearAfter.reset();
            } else {
                std::uint32_t milliseconds = 0;
                if (!Store(ParseUnsigned(*value), milliseconds)) return false;
                options.reappearAfter = std::chrono::milliseconds{milliseconds};
            }
        }
        return true;
    }

    // A value after "=" wins, even an empty one. Otherwise the next argument is taken whatever it
    // looks like, and m_next moves past it so that Read does not see it as an option: in
    // "--input-hz --baud", "--baud" is the value and fails as a number.
    std::optional<std::string_view> Value() {
        if (m_inlineValue) return m_inlineValue;
        if (m_next < m_arguments.size()) return m_arguments[m_next++];
        m_error = std::string(m_option) + " needs a value";
        return std::nullopt;
    }

    // Writes the target only when parsing succeeded, so a refused value leaves the setting as it
    // was. The result can be returned straight from ReadOne.
    template <typename T>
    bool Store(const std::optional<T>& parsed, T& target) {
        if (!parsed) return Fail("not a valid number");
        target = *parsed;
        return true;
    }

    // Zero gets a message of its own; negative numbers have already been turned into nullopt by
    // ParseNonNegative and are reported by Store.
    bool StorePositive(const std::optional<double>& parsed, double& target) {
        if (parsed && *parsed == 0) return Fail("must be above 0");
        return Store(parsed, target);
    }

    // Puts the option's name before the text, as in "--level: 0 to 5 volts", and returns false so
    // that callers can report and leave in one statement.
    bool Fail(std::string_view expected) {
        m_error = std::string(m_option) + ": " + std::string(expected);
        return false;
    }

    // Views of the caller's strings, as are m_option and m_inlineValue; they must stay alive while
    // the reader works.
    std::span<const std::string_view> m_arguments;
    // The next argument not yet read. Both Read and Value advance it.
    std::size_t m_next = 0;
    std::string_view m_option;
    std::optional<std::string_view> m_inlineValue;
    std::string m_error;
};

}  // namespace

ParsedOptions ParseOptions(std::span<const std::string_view> arguments) { return COptionReader(arguments).Read(); }

// Reads COMMAND:KIND[=AMOUNT] and then skip and times in either order. For example,
// "counter-setup:late=500,skip=2,times=1" gives the amount 500 and lets two replies pass before
// one is spoilt. Any part that does not fit refuses the whole rule.
std::optional<FaultRule> ParseFaultRule(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == text.npos) return std::nullopt;
    FaultRule rule;
    const std::optional<protocol::Command> command = CommandByOptionName(text.substr(0, colon));
    if (!command) return std::nullopt;
    rule.command = *command;

    bool first = true;
    for (const std::string_view part : Split(text.substr(colon + 1), ',')) {
        const std::size_t equals = part.find('=');
        // Without "=" the position is npos, and substr then returns the whole part.
        const std::string_view name = part.substr(0, equals);
        std::optional<std::uint32_t> number;
        if (equals != part.npos) {
            // A part that ends in "=" has an empty number and is refused, not treated as if no
            // amount had been given.
            number = ParseUnsigned(part.substr(equals + 1));
            if (!number) return std::nullopt;
        }
        if (first) {
            const auto kind = std::find_if(FAULT_KINDS.begin(), FAULT_KINDS.end(),
                                           [name](const auto& entry) { return entry.first == name; });
            if (kind == FAULT_KINDS.end()) return std::nullopt;
            rule.kind = kind->second;
            // Stays empty when no amount is given; the defaults that the help text names for each
            // kind are not filled in here.
            rule.amount = number;
            first = false;
        } else if (name == "skip" && number) {
            rule.skip = *number;
        } else if (name == "times" && number) {
            rule.times = *number;
        } else {
            return std::nullopt;
        }
    }
    return rule;
}

// Only the command list is generated. The options, fault kinds and defaults in the text are
// written by hand, so a change to VALUE_OPTIONS, FAULT_KINDS, LOW_PASS_DEFAULT_Q or the defaults
// in InstrumentConfig has to be repeated here.
std::string HelpText() {
    std::string commands;
    for (const protocol::CommandDescription& description : protocol::COMMANDS) {
        commands += (commands.empty() ? "" : ", ") + OptionName(description.name);
    }
    return "Usage: instrument-sim [OPTION]...\n"
           "A simulated bench instrument on a pseudo-terminal. Prints the device path on standard output\n"
           "(again whenever the device comes back after vanishing) and serves until interrupted.\n"
           "\n"
           "  --link PATH              make PATH a symbolic link to the device; removed at exit\n"
           "  --transcript FILE        log every byte with its time to FILE ('-': standard error)\n"
           "  --identity TEXT          identification text, up to 8 bytes, padded with zeros (\"SIM 1.0\")\n"
           "\n"
           "Counter:\n"
           "  --input-hz HZ            frequency at the counter input (1000000)\n"
           "  --input-wander HZ        standard deviation of the input from one gate to the next (0)\n"
           "  --time-scale FACTOR      multiply every gate time; 0.01 turns the 10 s gate into 100 ms (1)\n"
           "\n"
           "Sweep (frequency = tuning word x system clock / 2^32):\n"
           "  --reference-clock HZ     reference clock of the generator (30000000)\n"
           "  --multiplier MODE        clock x6 as the sweep set-up says (wire), always (on), never (off)\n"
           "  --model KIND             device under test: band-pass or low-pass (band-pass)\n"
           "  --corner-hz HZ           centre of the band-pass, corner of the low-pass (1000000)\n"
           "  --q Q                    quality factor (5 for band-pass, 0.7071 for low-pass)\n"
           "  --level VOLTS            detected level in the pass band, 0 to 5 V full scale (4)\n"
           "\n"
           "Chip socket:\n"
           "  --chip-image FILE        the chip's content, read at each chip read and replaced at each\n"
           "                           completed write (default: in memory, blank)\n"
           "  --chip-write-protected   writes are answered as usual but change nothing\n"
           "\n"
           "Line and faults:\n"
           "  --baud RATE              bytes take 10 bit times each way at RATE; 0: no pacing (0)\n"
           "  --fault COMMAND:KIND[=AMOUNT][,skip=N][,times=N]\n"
           "                           spoil replies to COMMAND: after N good replies (skip), for N\n"
           "                           replies (times; 0 or none: all). May be given more than once.\n"
           "                           COMMAND: " + commands + "\n"
           "                           (chip-write covers its chunk replies, upgrade-sync the line requests)\n"
           "                           KIND: silent (no reply), wrong-ack[=BYTE] (first byte changed),\n"
           "                           garbage[=N] (N extra bytes, 3), late[=MS] (held back, 2500 ms),\n"
           "                           short[=N] (first N bytes only; all but one), vanish[=N] (N bytes,\n"
           "                           half the reply by default, then the device drops off the line)\n"
           "  --reappear-after MS      a vanished device comes back on a new device after MS ms, or\n"
           "                           never (then the simulator ends) (1000)\n"
           "  --exit-with-parent       end when the program that started the simulator ends (for test\n"
           "                           harnesses, so that a crashed test leaves no simulator behind)\n"
           "  --help                   this text\n";
}

}  // namespace sim
