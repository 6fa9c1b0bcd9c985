// Fuzz target for what a SCPI client sends. The input's first three bytes choose the line limit, the block
// limit and how the rest is cut into pieces, as a socket may deliver it; the rest is the byte stream. It
// goes through the server's path: the framer, the parser of each message, the header matcher and the
// values of the parameters. Nothing may crash, the framer may hold no more than its limits whatever it is
// fed, the pieces may not change the messages, and what the parser gives must be well-formed.

// Project
#include "scpi/command_table.h"
#include "scpi/error_queue.h"
#include "scpi/input_framer.h"
#include "scpi/parameter_values.h"
#include "scpi/program_message.h"
#include "scpi/status_registers.h"

// Standard
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

constexpr std::size_t MAX_STREAM = 512;

constexpr std::array<scpi::CommandPattern, 8> PATTERNS{{
    {"*IDN?", 0},
    {"*RST", 1},
    {"SYSTem:ERRor[:NEXT]?", 2},
    {"[SENSe:]FREQuency:STARt", 3},
    {"[SENSe:]FREQuency:STARt?", 4},
    {"CONFigure:FREQuency:GATE", 5},
    {"INITiate[:IMMediate]", 6},
    {"PROGram:WRITe", 7},
}};

bool IsUpperMnemonic(std::string_view name) {
    if (name.empty() || name.front() < 'A' || name.front() > 'Z') return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

bool IsSyntaxError(int code) { return code <= scpi::INVALID_CHARACTER && code >= scpi::INVALID_BLOCK_DATA; }

void CheckUnit(const scpi::ParsedUnit& parsed, std::string_view message) {
    if (parsed.error) {
        Require(IsSyntaxError(parsed.error->code));
        return;
    }
    const scpi::ProgramUnit& unit = parsed.unit;
    Require(!unit.mnemonics.empty() && (!unit.common || unit.mnemonics.size() == 1));
    Require(std::all_of(unit.mnemonics.begin(), unit.mnemonics.end(), IsUpperMnemonic));
    for (const scpi::Parameter& parameter : unit.parameters) {
        Require(parameter.text.size() <= message.size());
        scpi::Error error;
        switch (parameter.kind) {
        case scpi::Parameter::Kind::Numeric: {
            Require(parameter.text.empty());
            Require(std::all_of(parameter.suffix.begin(), parameter.suffix.end(),
                                [](char c) { return c >= 'A' && c <= 'Z'; }));
            const auto hertz = scpi::FrequencyHz(parameter, error);
            Require(hertz.has_value() != (error.code == scpi::INVALID_SUFFIX));
            if (parameter.suffix.empty()) Require(*hertz == parameter.number);
            break;
        }
        case scpi::Parameter::Kind::Character:
            Require(IsUpperMnemonic(parameter.text) && parameter.suffix.empty());
            Require(!scpi::Seconds(parameter, error) && error.code == scpi::DATA_TYPE_ERROR);
            break;
        case scpi::Parameter::Kind::String:
            break;
        case scpi::Parameter::Kind::Block: {
            // What the server would send back, read again, is the same block.
            const std::string block = scpi::FormatBlock(
                {reinterpret_cast<const std::uint8_t*>(parameter.text.data()), parameter.text.size()});
            const auto again = scpi::ParseMessage("X " + block);
            Require(again.size() == 1 && !again[0].error && again[0].unit.parameters.size() == 1 &&
                    again[0].unit.parameters[0].text == parameter.text);
            break;
        }
        }
    }
    if (const auto id = scpi::MatchHeader(unit, PATTERNS)) {
        const std::string_view pattern = PATTERNS.at(static_cast<std::size_t>(*id)).pattern;
        Require(unit.query == (pattern.back() == '?') && unit.common == (pattern.front() == '*'));
    }
}

// The messages as the server takes them, after each piece fed.
std::vector<scpi::FramedMessage> Frame(std::string_view stream, std::size_t lineLimit, std::size_t blockLimit,
                                       std::uint8_t pieceSeed) {
    scpi::CInputFramer framer(lineLimit, blockLimit);
    std::vector<scpi::FramedMessage> messages;
    unsigned state = pieceSeed;
    while (!stream.empty()) {
        std::size_t piece = stream.size();
        if (pieceSeed != 0) {
            state = state * 1103515245U + 12345U;
            piece = std::min<std::size_t>(stream.size(), 1 + ((state >> 16) % 64));
        }
        framer.Feed(stream.substr(0, piece));
        stream.remove_prefix(piece);
        while (auto message = framer.Next()) messages.push_back(std::move(*message));
        Require(framer.HeldBytes() <= lineLimit + blockLimit + 1);
    }
    return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t lineLimit = 1 + data[0] % 64;
    const std::size_t blockLimit = data[1] % 64;
    const std::uint8_t pieceSeed = data[2];
    // The limits are below 64 bytes, so a few hundred bytes of stream reach every state; longer inputs
    // would only make each run slower.
    const std::string_view stream(reinterpret_cast<const char*>(data + 3),
                                  std::min<std::size_t>(size - 3, MAX_STREAM));

    const auto messages = Frame(stream, lineLimit, blockLimit, pieceSeed);
    const auto whole = Frame(stream, lineLimit, blockLimit, 0);
    Require(messages.size() == whole.size());

    scpi::CErrorQueue queue(4);
    scpi::CStatusRegisters status;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const scpi::FramedMessage& message = messages[i];
        Require(message.text == whole[i].text && message.error.has_value() == whole[i].error.has_value());
        if (message.error) {
            Require(message.text.empty());
            Require(message.error->code == scpi::TOO_MUCH_DATA || message.error->code == scpi::INVALID_BLOCK_DATA);
            queue.Push(*message.error);
            continue;
        }
        Require(!message.text.empty() && message.text.size() <= lineLimit + blockLimit);
        const auto units = scpi::ParseMessage(message.text);
        Require(units.size() <= message.text.size());
        for (const scpi::ParsedUnit& unit : units) {
            CheckUnit(unit, message.text);
            if (unit.error) {
                Require(scpi::FormatError(*unit.error).starts_with(std::to_string(unit.error->code) + ",\""));
                status.NoteError(unit.error->code);
                queue.Push(*unit.error);
            }
        }
    }
    Require(queue.Size() <= 4);
    Require(((status.StatusByte(queue.Size() > 0, false) & scpi::STB_ERROR_QUEUE) != 0) == (queue.Size() > 0));
    return 0;
}
