/*
 * Plays the instrument as a state machine fed one byte at a time. Receive gives each byte an
 * arrival time and Process hands it to the handler for the current mode; a command runs once its
 * parameters are in, and chip and firmware transfers keep their own modes until they end. Answers
 * go through Reply, which lets the fault plan reshape them and queues them on the output line,
 * where Advance collects them when due. The caller drives the clock and uses NextEventTime to
 * learn when to call Advance again.
 */
#include "instrument-sim/instrument.h"

// Project
#include "instrument-sim/counter_model.h"
#include "protocol/instrument_side.h"
#include "protocol/reply_payloads.h"
#include "afm/sweep_words.h"

// Standard
#include <algorithm>

namespace sim {

using std::chrono::nanoseconds;

CInstrument::CInstrument(InstrumentConfig config)
    : m_config(std::move(config)),
      m_response(m_config.response),
      m_socket(m_config.chipImage, m_config.chipWriteProtected),
      m_faults(m_config.faults),
      m_output(m_config.baud) {}

void CInstrument::Receive(std::span<const std::uint8_t> bytes, nanoseconds now) {
    if (m_vanished) return;
    for (const std::uint8_t byte : bytes) {
        // Bytes handed over together still arrive one after another: at 115200 baud a byte takes
        // 86,805 ns, so two received at 0 arrive at 86,805 and 173,610 ns. Processing waits
        // further while the instrument is busy.
        m_lastArrival = std::max(now, m_lastArrival) + m_output.ByteTime();
        Process(byte, std::max(m_lastArrival, m_busyUntil));
    }
}

LineOutput CInstrument::Advance(nanoseconds now) {
    if (m_vanished) return {};
    // Comes before TakeDue, because a set-up that has just gone quiet queues an acknowledgement
    // that may itself be due by now.
    FinishChipSetupIfQuiet(now);
    LineOutput output = m_output.TakeDue(now);
    if (output.vanished) {
        m_vanished = true;
        ListenForCommand();
    }
    return output;
}

std::optional<nanoseconds> CInstrument::NextEventTime() const {
    if (m_vanished) return std::nullopt;
    std::optional<nanoseconds> next = m_output.NextDue();
    if (m_chipBlockEndCandidate) {
        // Silence produces no byte to react to, so the end of the quiet time has to count as an
        // event, or the caller could sleep past it.
        const nanoseconds setupEnd = *m_chipBlockEndCandidate + ChipSetupQuietTime();
        next = next ? std::min(*next, setupEnd) : setupEnd;
    }
    return next;
}

void CInstrument::Reconnect() {
    m_vanished = false;
    m_output.Clear();
    ListenForCommand();
}

void CInstrument::Process(std::uint8_t byte, nanoseconds at) {
    // A chip block ended by silence must be completed before the abandon check, which would
    // otherwise throw it away when the next command comes over a second later. The byte is then
    // read as a new command code.
    FinishChipSetupIfQuiet(at);
    if (m_mode != Mode::Command && at - m_lastTaken > COMMAND_ABANDON_TIME) ListenForCommand();
    m_lastTaken = at;
    switch (m_mode) {
    case Mode::Command:
        StartCommand(byte, at);
        break;
    case Mode::Parameters:
        m_received.push_back(byte);
        if (m_received.size() == protocol::Describe(m_command).parameterBytes) Execute(at);
        break;
    case Mode::ChipBlock:
        TakeChipBlockByte(byte, at);
        break;
    case Mode::ChipData:
        TakeChipData(byte, at);
        break;
    case Mode::UpgradeSync:
        TakeSyncByte(byte, at);
        break;
    case Mode::UpgradeLines:
        TakeLineByte(byte, at);
        break;
    }
}

void CInstrument::StartCommand(std::uint8_t code, nanoseconds at) {
    // Anything but a command code is line noise to a waiting instrument.
    const std::optional<protocol::Command> command = protocol::CommandFromCode(code);
    if (!command) return;
    m_command = *command;
    m_received.clear();
    const std::optional<std::size_t> parameters = protocol::Describe(m_command).parameterBytes;
    // No parameter count means the length is not known in advance, so the block's end has to be
    // found from its content and the silence after it.
    if (!parameters) {
        m_mode = Mode::ChipBlock;
    } else if (*parameters > 0) {
        m_mode = Mode::Parameters;
    } else {
        Execute(at);
    }
}

void CInstrument::Execute(nanoseconds at) {
    // Set first so that the cases that expect more bytes, the chip write and the upgrade, can
    // replace it with their own mode.
    m_mode = Mode::Command;
    switch (m_command) {
    case protocol::Command::Hello:
        Acknowledge(at);
        break;
    case protocol::Command::Identify:
        Reply({m_config.identity.begin(), m_config.identity.end()}, at);
        break;
    case protocol::Command::CounterSetup:
        if (const auto setting = protocol::DecodeGateInputByte(m_received.front())) {
            m_counter = *setting;
            Acknowledge(at);
        } else {
            Reply({ERROR_REPLY}, at);
        }
        break;
    case protocol::Command::CounterRead: {
        double inputHz = m_config.inputHz;
        if (m_config.inputWanderHz > 0) inputHz += std::normal_distribution(0.0, m_config.inputWanderHz)(m_wander);
        const auto count = protocol::CountToBytes(CountFor(inputHz, m_counter));
        // Only the waiting time is scaled; the count still uses the full gate. A 1000 ms gate with
        // a scale of 0.01 answers after 10 ms with the count of a whole second.
        const auto gate = std::chrono::duration_cast<nanoseconds>(
            std::chrono::duration<double, std::milli>(static_cast<double>(m_counter.gateTime.count()) *
                                                      m_config.gateTimeScale));
        Reply({count.begin(), count.end()}, at, gate);
        break;
    }
    case protocol::Command::SweepSetup:
        // The fixed-size span needs exactly SWEEP_PARAMETER_BYTES in m_received, which holds
        // because Process calls Execute only at the full parameter count.
        m_sweep = protocol::DecodeSweepSetupBytes(
            std::span<const std::uint8_t, protocol::SWEEP_PARAMETER_BYTES>(m_received.data(), m_received.size()));
        Acknowledge(at);
        break;
    case protocol::Command::SweepRead:
        Reply(m_response.SweepReply(m_sweep, SystemClockHz()), at);
        break;
    case protocol::Command::ChipRead:
        Reply(m_socket.Read(m_chipSize), at);
        break;
    case protocol::Command::ChipWrite:
        if (m_chipSize == 0) {
            Reply({protocol::REPLY_DONE}, at);
        } else {
            m_mode = Mode::ChipData;
            Acknowledge(at);
        }
        break;
    case protocol::Command::Upgrade:
        // Must precede the change of m_command, which selects both the acknowledgement byte and
        // the command the fault plan counts the reply under.
        Acknowledge(at);
        m_mode = Mode::UpgradeSync;
        m_syncBytes = 0;
        m_command = protocol::Command::UpgradeSync;
        break;
    case protocol::Command::ChipSetup:
    case protocol::Command::UpgradeSync:
        // Finished by their own byte handlers.
        break;
    }
}

void CInstrument::TakeChipBlockByte(std::uint8_t byte, nanoseconds at) {
    m_received.push_back(byte);
    const std::size_t bytesBefore = m_received.size() - 1;
    // After three block bytes, a 3 may be the length byte, so its time is kept. If another byte
    // follows in time, the 3 was data: the candidate is dropped, or replaced if the new byte is a
    // 4.
    if (byte == bytesBefore) {
        m_chipBlockEndCandidate = at;
    } else {
        m_chipBlockEndCandidate.reset();
    }
    if (bytesBefore > protocol::CHIP_BLOCK_MAX_BYTES) {
        ListenForCommand();
        Reply({ERROR_REPLY}, at);
    }
}

void CInstrument::FinishChipSetupIfQuiet(nanoseconds now) {
    if (!m_chipBlockEndCandidate || now < *m_chipBlockEndCandidate + ChipSetupQuietTime()) return;
    // The acknowledgement is timed from the end of the silence, not from `now`, so a late call
    // does not shift it. The end is worked out before ListenForCommand clears the candidate.
    const nanoseconds end = *m_chipBlockEndCandidate + ChipSetupQuietTime();
    m_received.pop_back();
    m_chipSize = protocol::ChipImageSize(m_received);
    ListenForCommand();
    Acknowledge(end);
}

void CInstrument::TakeChipData(std::uint8_t byte, nanoseconds at) {
    m_received.push_back(byte);
    // Tested before the chunk boundary, so an image of exactly two chunks gets one REPLY_NEXT and
    // then the final verdict, not a second REPLY_NEXT.
    if (m_received.size() == m_chipSize) {
        const bool stored = m_socket.Write(m_received);
        ListenForCommand();
        Reply({stored ? protocol::REPLY_DONE : ERROR_REPLY}, at);
    } else if (m_received.size() % protocol::CHIP_WRITE_CHUNK_BYTES == 0) {
        Reply({protocol::REPLY_NEXT}, at);
    }
}

void CInstrument::TakeSyncByte(std::uint8_t byte, nanoseconds at) {
    if (byte != protocol::UPGRADE_SYNC[m_syncBytes]) {
        ListenForCommand();
        Reply({ERROR_REPLY}, at);
        return;
    }
    // The mode changes as soon as the last sync byte matches, which keeps m_syncBytes a valid
    // index whenever this handler runs.
    if (++m_syncBytes < protocol::UPGRADE_SYNC.size()) return;
    m_mode = Mode::UpgradeLines;
    m_records.Reset();
    Reply({protocol::REPLY_NEXT}, at);
}

void CInstrument::TakeLineByte(std::uint8_t byte, nanoseconds at) {
    switch (m_records.Take(byte)) {
    case CHexRecordReader::Result::Incomplete:
        break;
    case CHexRecordReader::Result::Record:
        Reply({protocol::REPLY_NEXT}, at);
        break;
    case CHexRecordReader::Result::EndOfFile:
        // The loader starts the new firmware, which listens for commands again.
        ListenForCommand();
        Reply({protocol::REPLY_DONE}, at);
        break;
    case CHexRecordReader::Result::Error:
        ListenForCommand();
        Reply({ERROR_REPLY}, at);
        break;
    }
}

void CInstrument::Acknowledge(nanoseconds at) { Reply({*protocol::Describe(m_command).acknowledgement}, at); }

void CInstrument::Reply(std::vector<std::uint8_t> bytes, nanoseconds at, nanoseconds delay) {
    const ShapedReply shaped = m_faults.Shape(m_command, std::move(bytes));
    // The delays add up: a 1 s gate and a reply held back 2500 ms start the answer 3.5 s after
    // `at`. m_busyUntil takes the same moment, so later bytes wait for the start of the reply, not
    // for its time on the wire.
    const nanoseconds ready = at + delay + shaped.delay;
    m_output.Send(shaped.bytes, ready);
    if (shaped.vanishAfter) m_output.Vanish(ready);
    m_busyUntil = std::max(m_busyUntil, ready);
}

// Leaves m_command alone, so a Reply sent just after it still counts for the command that ended.
void CInstrument::ListenForCommand() {
    m_mode = Mode::Command;
    m_received.clear();
    m_chipBlockEndCandidate.reset();
    m_syncBytes = 0;
    m_records.Reset();
}

std::uint32_t CInstrument::SystemClockHz() const {
    std::uint8_t flag = m_sweep.multiplierFlag;
    if (m_config.multiplier == MultiplierMode::On) flag = 1;
    if (m_config.multiplier == MultiplierMode::Off) flag = 0;
    // The options refuse a reference clock whose multiple does not fit.
    return afm::SystemClockHz(m_config.referenceClockHz, flag).value_or(0);
}

// The two byte times keep slow lines from looking silent: at 300 baud a byte takes 33.3 ms, longer
// than the fixed 20 ms, and the limit becomes about 86.7 ms.
nanoseconds CInstrument::ChipSetupQuietTime() const { return CHIP_SETUP_QUIET_TIME + 2 * m_output.ByteTime(); }

}  // namespace sim
