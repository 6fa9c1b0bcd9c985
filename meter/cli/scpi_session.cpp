#include "cli/scpi_session.h"

// Project
#include "afm/sweep_analysis.h"
#include "cli/catalogue_choice.h"
#include "common/decimal_text.h"
#include "programmer/address_text.h"
#include "programmer/chip_check.h"
#include "protocol/command_bytes.h"
#include "scpi/command_table.h"
#include "scpi/parameter_values.h"

// Standard
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace metercli {

namespace {

enum CommandId {
    IDN, RST, CLS, OPC, OPC_QUERY, WAI, ESR_QUERY, STB_QUERY, TST_QUERY, ESE, ESE_QUERY, SRE, SRE_QUERY,
    ERROR_NEXT, ERROR_COUNT, SCPI_VERSION,
    GATE, GATE_QUERY, INPUT, INPUT_QUERY, MEASURE_FREQUENCY, READ_FREQUENCY, FETCH_FREQUENCY,
    START, START_QUERY, STOP, STOP_QUERY, INITIATE, INITIATE_COUNT, FETCH_SWEEP, FETCH_SWEEP_FREQUENCIES,
    CHIP, CHIP_QUERY, CHIP_READ, CHIP_WRITE, CHIP_VERIFY,
};

constexpr scpi::CommandPattern kCommands[] = {
    {"*IDN?", IDN},
    {"*RST", RST},
    {"*CLS", CLS},
    {"*OPC", OPC},
    {"*OPC?", OPC_QUERY},
    {"*WAI", WAI},
    {"*ESR?", ESR_QUERY},
    {"*STB?", STB_QUERY},
    {"*TST?", TST_QUERY},
    {"*ESE", ESE},
    {"*ESE?", ESE_QUERY},
    {"*SRE", SRE},
    {"*SRE?", SRE_QUERY},
    {"SYSTem:ERRor[:NEXT]?", ERROR_NEXT},
    {"SYSTem:ERRor:COUNt?", ERROR_COUNT},
    {"SYSTem:VERSion?", SCPI_VERSION},
    {"CONFigure:FREQuency:GATE", GATE},
    {"CONFigure:FREQuency:GATE?", GATE_QUERY},
    {"CONFigure:FREQuency:INPut", INPUT},
    {"CONFigure:FREQuency:INPut?", INPUT_QUERY},
    {"MEASure:FREQuency?", MEASURE_FREQUENCY},
    {"READ:FREQuency?", READ_FREQUENCY},
    {"FETCh:FREQuency?", FETCH_FREQUENCY},
    {"[SENSe:]FREQuency:STARt", START},
    {"[SENSe:]FREQuency:STARt?", START_QUERY},
    {"[SENSe:]FREQuency:STOP", STOP},
    {"[SENSe:]FREQuency:STOP?", STOP_QUERY},
    {"INITiate[:IMMediate]", INITIATE},
    {"INITiate[:IMMediate]:FREQuency", INITIATE_COUNT},
    {"FETCh:SWEep?", FETCH_SWEEP},
    {"FETCh:SWEep:FREQuency?", FETCH_SWEEP_FREQUENCIES},
    {"PROGram:CHIP", CHIP},
    {"PROGram:CHIP?", CHIP_QUERY},
    {"PROGram:READ?", CHIP_READ},
    {"PROGram:WRITE", CHIP_WRITE},
    {"PROGram:VERify?", CHIP_VERIFY},
};

// The programmer's commands, which need the chip catalogue.
constexpr std::array kChipCommands = {CHIP, CHIP_QUERY, CHIP_READ, CHIP_WRITE, CHIP_VERIFY};

// The commands that take one parameter; every other takes none.
constexpr std::array kOneParameter = {GATE, INPUT, START, STOP, CHIP, CHIP_WRITE, ESE, SRE};

// The commands that wait for an overlapped operation to end: those that need the instrument, which does one
// thing at a time, those that read or discard the operation's result, and *WAI and *OPC?, which are for
// waiting. The others run at once, a sweep's edges too: the sweep under way keeps those it started with.
constexpr std::array kWaitForOperation = {RST, OPC_QUERY, WAI, MEASURE_FREQUENCY, READ_FREQUENCY, FETCH_FREQUENCY,
                                          INITIATE, INITIATE_COUNT, FETCH_SWEEP, FETCH_SWEEP_FREQUENCIES,
                                          CHIP_READ, CHIP_WRITE, CHIP_VERIFY};

// The version of SCPI whose rules the commands follow.
constexpr std::string_view SCPI_STANDARD_VERSION = "1999.0";
// SCPI's number for a value beyond what can be measured (its INFinity).
constexpr std::string_view SCPI_OVERFLOW = "9.9E37";
// A device-specific error: the chip differs from what was written.
constexpr int VERIFY_FAILED = 101;
// The decimals of a volt in the sweep's values, as the page's CSV export writes them.
constexpr int VOLT_DECIMALS = 6;

// Puts the header together again for the detail of an error: the mnemonics FREQ and STAR of a
// query give "FREQ:STAR?".
std::string HeaderText(const scpi::ProgramUnit& unit) {
    std::string text = unit.common ? "*" : "";
    for (std::size_t i = 0; i < unit.mnemonics.size(); ++i) text += (i ? ":" : "") + unit.mnemonics[i];
    return unit.query ? text + "?" : text;
}

// The text has to equal one of the two spellings exactly. A quoted "MIN" is of another kind and
// does not match.
bool Is(const scpi::Parameter& parameter, std::string_view shortForm, std::string_view longForm) {
    return parameter.kind == scpi::Parameter::Kind::Character &&
           (parameter.text == shortForm || parameter.text == longForm);
}

// A number without the zeros that say nothing: "0.01", "10".
std::string Decimal(double value) {
    std::string text = text::FixedDecimals(value, 6);
    // 0.010000 becomes 0.01, and 10.000000 becomes "10." and then 10. Without a point nothing is
    // stripped, since those zeros would be part of the number.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

// A field of *IDN?: commas and line ends would end the field or the answer.
std::string IdentityField(std::string text) {
    for (char& c : text)
        if (c == ',' || c == ';' || c == '\n' || c == '\r' || c == '"') c = ' ';
    const auto first = text.find_first_not_of(' ');
    // A blank field becomes 0, so the answer keeps its four fields even before the instrument has
    // identified itself.
    if (first == std::string::npos) return "0";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Members are initialised in the order the class declares them, and the later ones read m_start
// and m_sweep, so those must be declared before their readers. `start` itself is empty once it has
// been moved from.
CScpiSession::CScpiSession(IScpiInstrument& instrument, ScpiStart start, std::function<void(std::string_view)> send)
    : m_instrument(instrument),
      m_start(std::move(start)),
      m_send(std::move(send)),
      m_framer(SCPI_MAX_LINE_BYTES, m_start.maxBlockBytes),
      m_counter(m_start.counter),
      m_sweep(m_start.sweep),
      m_nStartHz(m_sweep.StartHz()),
      m_nStopHz(m_sweep.EndHz()) {}

// The bytes may be part of a message or several at once. While a request is under way they are
// only stored, and the callback that ends it gets to them.
void CScpiSession::Receive(std::span<const char> bytes) {
    m_framer.Feed(bytes);
    RunUnits();
}

void CScpiSession::ClientGone() {
    // A fresh framer: the half message of the client that went must not start the next client's first.
    m_framer = scpi::CInputFramer(SCPI_MAX_LINE_BYTES, m_start.maxBlockBytes);
    m_units.clear();
    m_response.clear();
    m_bAnswered = false;
    m_bInMessage = false;
    m_bHeld = false;
    m_bInputEnded = false;
    if (m_awaiting == Awaiting::Frequency || m_operation != Operation::Nothing) {
        // Nobody is left to read the reading, or to fetch or wait for what an INIT started.
        if (m_awaiting == Awaiting::Frequency) m_awaiting = Awaiting::Nothing;
        m_operation = Operation::Nothing;
        m_bOpcPending = false;
        m_instrument.Abandon();
    } else if (m_awaiting != Awaiting::Nothing) {
        m_bAnswerDropped = true;
    }
}

void CScpiSession::RunUnits() {
    // An instrument that answers at once (the link already lost) calls back from inside Execute: the loop
    // that is running carries on.
    if (m_bRunning) return;
    m_bRunning = true;
    while (!Waiting()) {
        if (m_units.empty()) {
            if (m_bInMessage) EndMessage();
            const std::optional<scpi::FramedMessage> message = m_framer.Next();
            if (!message) break;
            if (message->error) {
                Fail(message->error->code, message->error->detail);
                if (message->endsInput) {
                    // Said on the line as well, as the connection ends with it; the queue keeps it for the
                    // next one.
                    m_bInputEnded = true;
                    m_send(scpi::FormatError(*message->error) + "\n");
                    break;
                }
                continue;
            }
            std::vector<scpi::ParsedUnit> units = scpi::ParseMessage(message->text);
            m_units.assign(std::make_move_iterator(units.begin()), std::make_move_iterator(units.end()));
            m_bInMessage = true;
            continue;
        }
        if (m_operation != Operation::Nothing && !m_units.front().error) {
            const std::optional<int> command = scpi::MatchHeader(m_units.front().unit, kCommands);
            if (command &&
                std::find(kWaitForOperation.begin(), kWaitForOperation.end(), *command) != kWaitForOperation.end()) {
                m_bHeld = true;
                break;
            }
        }
        scpi::ParsedUnit unit = std::move(m_units.front());
        m_units.pop_front();
        if (unit.error) {
            Fail(unit.error->code, unit.error->detail);
            // A command error leaves the rest of the message in doubt: it is not run.
            m_units.clear();
        } else {
            Execute(unit.unit);
        }
    }
    m_bRunning = false;
}

void CScpiSession::Answer(std::string_view text) {
    // Answers to one message share a line: "*OPC?;*TST?" gives "1;0". The flag, not the length of
    // the response, decides on the separator, so an empty answer still counts as one.
    if (m_bAnswered) m_response += ';';
    m_response += text;
    m_bAnswered = true;
}

void CScpiSession::EndMessage() {
    m_bInMessage = false;
    // A message without a query, or whose queries all failed, sends nothing, not even an empty
    // line.
    if (m_bAnswered) {
        m_response += '\n';
        m_send(m_response);
    }
    m_response.clear();
    m_bAnswered = false;
}

void CScpiSession::Fail(int code, std::string detail) {
    // The overflow is an error of its own, a device-dependent one.
    if (code != scpi::NO_ERROR && m_errors.Full()) m_status.NoteError(scpi::QUEUE_OVERFLOW);
    m_errors.Push({code, std::move(detail)});
    m_status.NoteError(code);
}

void CScpiSession::Execute(const scpi::ProgramUnit& unit) {
    const std::optional<int> command = scpi::MatchHeader(unit, kCommands);
    if (!command) {
        Fail(scpi::UNDEFINED_HEADER, HeaderText(unit));
        m_units.clear();
        return;
    }
    const bool takesOne = std::find(kOneParameter.begin(), kOneParameter.end(), *command) != kOneParameter.end();
    if (unit.parameters.size() > (takesOne ? 1U : 0U)) {
        Fail(scpi::PARAMETER_NOT_ALLOWED, HeaderText(unit));
        m_units.clear();
        return;
    }
    if (takesOne && unit.parameters.empty()) {
        Fail(scpi::MISSING_PARAMETER, HeaderText(unit));
        m_units.clear();
        return;
    }

    if (!m_start.noCatalogue.empty() &&
        std::find(kChipCommands.begin(), kChipCommands.end(), *command) != kChipCommands.end()) {
        // Said at once, and a query answers the error itself: a script waiting for a chip's bytes learns
        // why there are none instead of running out of time.
        const scpi::Error error{scpi::EXECUTION_ERROR, m_start.noCatalogue};
        if (unit.query) Answer(scpi::FormatError(error));
        Fail(error.code, error.detail);
        return;
    }

    switch (*command) {
    case IDN:
        Answer(Identity());
        break;
    case RST:
        Reset();
        break;
    case CLS:
        m_errors.Clear();
        m_status.Clear();
        // An *OPC given before is forgotten, as IEEE 488.2 has it.
        m_bOpcPending = false;
        break;
    case OPC:
        if (m_operation == Operation::Nothing) {
            m_status.NoteOperationComplete();
        } else {
            m_bOpcPending = true;
        }
        break;
    case OPC_QUERY:
        // Held until the operation under way has ended.
        Answer("1");
        break;
    case WAI:
        break;
    case ESR_QUERY:
        Answer(std::to_string(m_status.ReadAndClearEsr()));
        break;
    case STB_QUERY:
        // An answer of this message already given waits in the output queue.
        Answer(std::to_string(m_status.StatusByte(m_errors.Size() > 0, m_bAnswered)));
        break;
    case ESE:
    case SRE:
        if (const std::optional<int> mask = RegisterValue(unit.parameters.front())) {
            if (*command == ESE) {
                m_status.SetEventEnable(*mask);
            } else {
                m_status.SetServiceRequestEnable(*mask);
            }
        }
        break;
    case ESE_QUERY:
        Answer(std::to_string(m_status.EventEnable()));
        break;
    case SRE_QUERY:
        Answer(std::to_string(m_status.ServiceRequestEnable()));
        break;
    case TST_QUERY:
        // No self-test: nothing failed.
        Answer("0");
        break;
    case ERROR_NEXT:
        Answer(scpi::FormatError(m_errors.Next()));
        break;
    case ERROR_COUNT:
        Answer(std::to_string(m_errors.Size()));
        break;
    case SCPI_VERSION:
        Answer(SCPI_STANDARD_VERSION);
        break;
    case GATE:
        SetGate(unit);
        break;
    case GATE_QUERY:
        Answer(Decimal(counter::GateSeconds(m_counter.gateIndex).value_or(0)));
        break;
    case INPUT:
        SetInput(unit);
        break;
    case INPUT_QUERY:
        Answer(std::to_string(counter::InputDivisor(m_counter.inputIndex)));
        break;
    case MEASURE_FREQUENCY:
    case READ_FREQUENCY:
        m_awaiting = Awaiting::Frequency;
        m_instrument.MeasureFrequency(m_counter);
        break;
    case FETCH_FREQUENCY:
        if (!m_latestReading || m_latestReading->choices != m_counter) {
            Fail(scpi::DATA_CORRUPT_OR_STALE, "no reading with this gate and input: READ:FREQuency? takes one");
            break;
        }
        AnswerFrequency(*m_latestReading);
        break;
    case START:
    case STOP:
        SetSweepEdge(unit, *command == START);
        break;
    case START_QUERY:
        Answer(std::to_string(m_sweep.StartHz()));
        break;
    case STOP_QUERY:
        Answer(std::to_string(m_sweep.EndHz()));
        break;
    case INITIATE:
        // Overlapped: the commands after it run while the instrument sweeps.
        m_operation = Operation::Sweep;
        m_sweeping = m_sweep;
        m_instrument.Sweep(m_sweep);
        break;
    case INITIATE_COUNT:
        // Overlapped likewise: FETCh:FREQuency? then answers the count.
        m_operation = Operation::Count;
        m_instrument.MeasureFrequency(m_counter);
        break;
    case FETCH_SWEEP:
    case FETCH_SWEEP_FREQUENCIES:
        if (!m_latestSweep) {
            Fail(scpi::DATA_CORRUPT_OR_STALE, "no sweep with these frequencies: INITiate takes one");
            break;
        }
        if (*command == FETCH_SWEEP_FREQUENCIES) {
            Answer(SweepValues(true));
            break;
        }
        Answer(SweepValues(false));
        // The levels are what the detector read, so they are sent; the queue says that the top is cut off.
        if (afm::ReachesFullScale(afm::CSweepData::SampleVolts(m_latestSweep->FindExtremes().maxValue)))
            Fail(scpi::DATA_QUESTIONABLE, afm::CLIPPED_TEXT);
        break;
    case CHIP:
        ChooseChipNamed(unit);
        break;
    case CHIP_QUERY:
        Answer("\"" + m_strChip + "\"");
        break;
    case CHIP_READ:
        if (!ChipChosen()) break;
        m_awaiting = Awaiting::ChipRead;
        m_instrument.ReadChip(m_chipParams, m_nChipSize);
        break;
    case CHIP_WRITE:
        WriteChip(unit);
        break;
    case CHIP_VERIFY:
        if (!ChipChosen()) break;
        if (m_written.empty()) {
            Fail(scpi::SETTINGS_CONFLICT, "nothing was written to this chip to verify against");
            break;
        }
        m_awaiting = Awaiting::ChipVerify;
        m_instrument.ReadChip(m_chipParams, m_nChipSize);
        break;
    default:
        break;
    }
}

// Goes back to the settings the session started with and forgets the results. m_chipParams may
// stay, since ChipChosen goes by the name alone.
void CScpiSession::Reset() {
    m_counter = m_start.counter;
    m_sweep = m_start.sweep;
    m_nStartHz = m_sweep.StartHz();
    m_nStopHz = m_sweep.EndHz();
    m_latestReading.reset();
    m_latestSweep.reset();
    m_strChip.clear();
    m_nChipSize = 0;
    m_written.clear();
}

std::string CScpiSession::Identity() const {
    return "meter,meter-cli," + IdentityField(m_instrument.Identification()) + "," + IdentityField(m_start.version);
}

// ---- counter ------------------------------------------------------------------------------------------

void CScpiSession::SetGate(const scpi::ProgramUnit& unit) {
    const scpi::Parameter& parameter = unit.parameters.front();
    std::optional<std::uint8_t> gate;
    // The gate table runs from the longest to the shortest, so MIN is its last index and MAX is
    // index 0.
    if (Is(parameter, "MIN", "MINIMUM") || Is(parameter, "MAX", "MAXIMUM")) {
        // The shortest gate and the longest.
        gate = Is(parameter, "MIN", "MINIMUM") ? protocol::COUNTER_GATES.size() - 1 : 0;
    } else {
        scpi::Error error;
        const std::optional<double> seconds = scpi::Seconds(parameter, error);
        if (!seconds) {
            Fail(error.code, error.detail);
            return;
        }
        for (std::uint8_t index = 0; index < protocol::COUNTER_GATES.size(); ++index) {
            const double gateSeconds = counter::GateSeconds(index).value_or(0);
            // The tolerance is a billionth of the gate, 1e-11 s for the 0.01 s gate. It absorbs
            // the rounding of a value given in another unit, yet no value lying between two gates
            // passes.
            if (std::abs(*seconds - gateSeconds) <= gateSeconds * 1e-9) gate = index;
        }
        if (!gate) {
            Fail(scpi::DATA_OUT_OF_RANGE, "gate " + Decimal(*seconds) +
                                              " s: the gates are 0.01, 0.1, 1 and 10 s");
            return;
        }
    }
    m_counter.gateIndex = *gate;
}

void CScpiSession::SetInput(const scpi::ProgramUnit& unit) {
    const scpi::Parameter& parameter = unit.parameters.front();
    // A number with a unit is refused too, as the divider has none.
    if (parameter.kind != scpi::Parameter::Kind::Numeric || !parameter.suffix.empty()) {
        Fail(scpi::DATA_TYPE_ERROR, "the input is 1 (1:1) or 10 (10:1)");
        return;
    }
    // Small whole numbers are exact in a double, so a plain comparison will do; 1.5 matches
    // neither and is refused.
    if (parameter.number == 1) {
        m_counter.inputIndex = 0;
    } else if (parameter.number == 10) {
        m_counter.inputIndex = protocol::COUNTER_DIVIDED_INPUT_INDEX;
    } else {
        Fail(scpi::DATA_OUT_OF_RANGE, "input " + Decimal(parameter.number) + ": the inputs are 1 and 10");
    }
}

void CScpiSession::FrequencyMeasured(const counter::CounterReading& reading) {
    if (m_operation == Operation::Count) {
        m_latestReading = reading;
        OperationEnded();
        return;
    }
    if (m_awaiting != Awaiting::Frequency) return;
    m_awaiting = Awaiting::Nothing;
    m_latestReading = reading;
    if (!m_bAnswerDropped) AnswerFrequency(reading);
    m_bAnswerDropped = false;
    RunUnits();
}

void CScpiSession::AnswerFrequency(const counter::CounterReading& reading) {
    if (counter::IsOverRange(reading.count)) {
        // A number still, so that a script parsing the answer does not fail on it, but one that no input can
        // have; the queue says what it stands for.
        Fail(scpi::DATA_QUESTIONABLE, "over range: the count is at the counter's full scale; a shorter gate or "
                                      "input 10 counts the signal");
        Answer(SCPI_OVERFLOW);
        return;
    }
    Answer(counter::HzText(reading.count, reading.choices));
}

// ---- sweep --------------------------------------------------------------------------------------------

void CScpiSession::SetSweepEdge(const scpi::ProgramUnit& unit, bool start) {
    const scpi::Parameter& parameter = unit.parameters.front();
    // Works from the edges as they were last asked for, which are kept beside m_sweep, and not
    // from what m_sweep reports.
    const std::uint32_t startHz = m_nStartHz;
    const std::uint32_t endHz = m_nStopHz;
    const std::uint32_t spanHz = endHz >= startHz ? endHz - startHz : 0;
    std::optional<double> hz;
    if (Is(parameter, "MIN", "MINIMUM")) {
        hz = start ? 0.0 : static_cast<double>(startHz);
    } else if (Is(parameter, "MAX", "MAXIMUM")) {
        // MAX hangs on the generator's clock: the start may go to one below it, the stop as far
        // above the present start as the largest deviation allows. If the figure needed is not
        // known, hz stays empty and is refused below.
        const std::optional<std::uint32_t> clockHz = m_sweep.SystemClockHz();
        const std::optional<std::uint32_t> room = m_sweep.LargestDeviationFromHz(startHz);
        if (start && clockHz && *clockHz > 0) hz = static_cast<double>(*clockHz - 1);
        if (!start && room) hz = static_cast<double>(startHz) + *room;
    } else {
        scpi::Error error;
        const std::optional<double> value = scpi::FrequencyHz(parameter, error);
        if (!value) {
            Fail(error.code, error.detail);
            return;
        }
        hz = std::round(*value);
    }
    // This has to come before the cast, since converting a double outside the range of the 32-bit
    // type is undefined.
    if (!hz || *hz < 0 || *hz > 4294967295.0) {
        Fail(scpi::DATA_OUT_OF_RANGE, hz ? "a frequency from 0 to 4294967295 Hz" : "the generator's clock is not known");
        return;
    }
    // The other edge stays where it is; where the two would cross, the span is kept instead.
    std::uint32_t newStart = startHz;
    std::uint32_t newEnd = endHz;
    const auto value = static_cast<std::uint32_t>(*hz);
    // With 1000 to 3000 Hz set, a start of 2000 leaves the stop at 3000, while a start of 5000
    // moves it to 7000. The sum is made in 64 bits and capped, so it cannot wrap round.
    if (start) {
        newStart = value;
        if (newStart >= newEnd) newEnd = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                    std::uint64_t{newStart} + spanHz, 4294967295U));
    } else {
        newEnd = value;
        // From the same 1000 to 3000 Hz, a stop of 500 has no room for the span of 2000 below it,
        // so the start becomes 0.
        if (newEnd <= newStart) newStart = newEnd >= spanHz ? newEnd - spanHz : 0;
    }
    // Tried on a copy, so that a refusal leaves the sweep and both edges as they were.
    afm::CSweepSettings changed = m_sweep;
    // newEnd is never below newStart here, so the subtraction cannot wrap. Only the first line of
    // the refusal is kept, because an error is answered on a single line.
    if (const std::optional<std::string> refusal = changed.SetFromHz(newStart, newEnd - newStart)) {
        Fail(scpi::DATA_OUT_OF_RANGE, refusal->substr(0, refusal->find('\n')));
        return;
    }
    m_sweep = changed;
    m_nStartHz = newStart;
    m_nStopHz = newEnd;
}

void CScpiSession::SweepTaken(const afm::CSweepData& data) {
    if (m_operation != Operation::Sweep) return;
    m_latestSweep = data;
    m_sweptWith = m_sweeping;
    OperationEnded();
}

void CScpiSession::OperationEnded() {
    m_operation = Operation::Nothing;
    if (std::exchange(m_bOpcPending, false)) m_status.NoteOperationComplete();
    m_bHeld = false;
    RunUnits();
}

std::optional<int> CScpiSession::RegisterValue(const scpi::Parameter& parameter) {
    if (parameter.kind != scpi::Parameter::Kind::Numeric || !parameter.suffix.empty()) {
        Fail(scpi::DATA_TYPE_ERROR, "a register value from 0 to 255");
        return std::nullopt;
    }
    // A decimal number, rounded, as IEEE 488.2 has it.
    const double value = std::round(parameter.number);
    if (value < 0 || value > scpi::REGISTER_MAX) {
        Fail(scpi::DATA_OUT_OF_RANGE, Decimal(parameter.number) + ": a register value is 0 to 255");
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string CScpiSession::SweepValues(bool frequencies) const {
    const afm::CSweepSettings& settings = m_latestSweep ? m_sweptWith : m_sweep;
    std::string values;
    values.reserve(afm::CSweepData::POINTS * 10);
    for (std::uint16_t point = 0; point < afm::CSweepData::POINTS; ++point) {
        if (point) values += ',';
        if (frequencies) {
            values += std::to_string(settings.SweptHz(point));
        } else {
            values += text::FixedDecimals(afm::CSweepData::SampleVolts(m_latestSweep->RawSample(point)), VOLT_DECIMALS);
        }
    }
    return values;
}

// ---- programmer ---------------------------------------------------------------------------------------

void CScpiSession::ChooseChipNamed(const scpi::ProgramUnit& unit) {
    const scpi::Parameter& parameter = unit.parameters.front();
    // In quotes or not: "24C02" or 24C02; a name with other signs than letters and digits needs the quotes.
    if (parameter.kind != scpi::Parameter::Kind::String && parameter.kind != scpi::Parameter::Kind::Character) {
        Fail(scpi::DATA_TYPE_ERROR, "the chip's name: PROGram:CHIP \"24C02\"");
        return;
    }
    const ChosenChip chosen = ChooseChip(parameter.text, m_start.catalogueFile);
    if (!chosen.error.empty()) {
        Fail(scpi::ILLEGAL_PARAMETER_VALUE, chosen.error);
        return;
    }
    if (chosen.size == 0) {
        Fail(scpi::ILLEGAL_PARAMETER_VALUE, programmer::NoSizeText(chosen.name));
        return;
    }
    if (chosen.name != m_strChip) m_written.clear();
    m_strChip = chosen.name;
    m_chipParams = chosen.params;
    m_nChipSize = chosen.size;
}

// Records the error itself, so a caller only has to stop when it returns false.
bool CScpiSession::ChipChosen() {
    if (!m_strChip.empty()) return true;
    Fail(scpi::SETTINGS_CONFLICT, "no chip chosen: PROGram:CHIP \"24C02\" chooses one");
    return false;
}

void CScpiSession::WriteChip(const scpi::ProgramUnit& unit) {
    const scpi::Parameter& parameter = unit.parameters.front();
    if (parameter.kind != scpi::Parameter::Kind::Block) {
        Fail(scpi::DATA_TYPE_ERROR, "the image as a definite-length block: #<digits><length><bytes>");
        return;
    }
    if (!ChipChosen()) return;
    if (parameter.text.empty()) {
        Fail(scpi::DATA_OUT_OF_RANGE, "an empty block: the image is 1 to " + std::to_string(m_nChipSize) + " bytes");
        return;
    }
    if (parameter.text.size() > m_nChipSize) {
        Fail(scpi::TOO_MUCH_DATA, "a block of " + std::to_string(parameter.text.size()) + " bytes; " + m_strChip +
                                      " holds " + std::to_string(m_nChipSize));
        return;
    }
    // A shorter image leaves the rest of the chip blank, as a file that covers only part of it does.
    std::vector<std::uint8_t> image(m_nChipSize, 0xFF);
    std::copy(parameter.text.begin(), parameter.text.end(), image.begin());
    m_written.clear();
    m_pendingImage = image;
    m_awaiting = Awaiting::ChipWrite;
    m_instrument.WriteChip(m_chipParams, std::move(image));
}

void CScpiSession::ChipWritten() {
    if (m_awaiting != Awaiting::ChipWrite) return;
    m_awaiting = Awaiting::Nothing;
    m_written = std::move(m_pendingImage);
    m_bAnswerDropped = false;
    RunUnits();
}

void CScpiSession::ChipRead(std::span<const std::uint8_t> bytes) {
    const Awaiting awaited = m_awaiting;
    if (awaited != Awaiting::ChipRead && awaited != Awaiting::ChipVerify) return;
    m_awaiting = Awaiting::Nothing;
    if (awaited == Awaiting::ChipVerify) {
        std::size_t differing = 0;
        std::optional<std::size_t> first;
        for (std::size_t i = 0; i < m_written.size(); ++i) {
            if (i < bytes.size() && bytes[i] == m_written[i]) continue;
            ++differing;
            if (!first) first = i;
        }
        if (differing > 0)
            Fail(VERIFY_FAILED, "Verify failed;" + std::to_string(differing) + " bytes differ, the first at " +
                                    "0x" + programmer::AddressText(*first));
        if (!m_bAnswerDropped) Answer(differing == 0 ? "1" : "0");
    } else if (!m_bAnswerDropped) {
        Answer(scpi::FormatBlock(bytes));
    }
    m_bAnswerDropped = false;
    RunUnits();
}

void CScpiSession::RequestFailed(scpi::Error error) {
    if (m_operation != Operation::Nothing) {
        // The operation has ended, in failure: *OPC? and *WAI go on, and the queue says why.
        Fail(error.code, std::move(error.detail));
        OperationEnded();
        return;
    }
    if (m_awaiting == Awaiting::Nothing) return;
    m_awaiting = Awaiting::Nothing;
    Fail(error.code, std::move(error.detail));
    // The query has no answer; the rest of its message still runs.
    m_bAnswerDropped = false;
    RunUnits();
}

}  // namespace metercli
