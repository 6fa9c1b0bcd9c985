#pragma once

// One SCPI conversation: the bytes a client sends are cut into program messages, each command is run in
// turn, and the answers to the queries of one message go back together on one line, as IEEE 488.2 has it.
// Commands run one after the other: a command that needs the instrument holds those after it until the
// instrument has answered. INITiate and INITiate:FREQuency are overlapped: the sweep or count they start
// runs while the commands after them do, and those that need the instrument or the result wait for its
// end, as *WAI and *OPC? do. The error
// queue, the status registers and the settings (gate, input, sweep, chip) belong to the server, not to a
// client, as a bench instrument's do.

// Project
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"
#include "catalogue/chip_params.h"
#include "cli/scpi_instrument.h"
#include "counter/counter_reading.h"
#include "scpi/error_queue.h"
#include "scpi/input_framer.h"
#include "scpi/program_message.h"
#include "scpi/scpi_error.h"
#include "scpi/status_registers.h"

// Standard
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace metercli {

// The longest program message taken, not counting the bytes of a block in it.
inline constexpr std::size_t SCPI_MAX_LINE_BYTES = 4096;

struct ScpiStart {
    counter::CounterChoices counter;    // what *RST goes back to, as the settings file has it
    afm::CSweepSettings sweep;
    std::filesystem::path catalogueFile;  // empty: found as meter finds it
    std::size_t maxBlockBytes = 0;        // the largest chip of the catalogue
    std::string version;                  // meter-cli's, the fourth field of *IDN?
    // Why there is no chip catalogue to choose from, as the PROGram commands' error says it (empty: there is
    // one).
    std::string noCatalogue;
};

class CScpiSession {
public:
    // `send` takes each response message with its newline.
    CScpiSession(IScpiInstrument& instrument, ScpiStart start, std::function<void(std::string_view)> send);
    CScpiSession(const CScpiSession&) = delete;
    CScpiSession& operator=(const CScpiSession&) = delete;

    // Bytes from the client; the commands they complete run at once, up to the first that waits for the
    // instrument. The caller reads no more from the client while Waiting(): what is held stays bounded.
    void Receive(std::span<const char> bytes);
    [[nodiscard]] bool Waiting() const { return m_awaiting != Awaiting::Nothing || m_bHeld || m_bInputEnded; }
    // The client sent what cannot be framed (a block larger than any chip): the error has been sent to it,
    // and its connection is to be closed, as nothing after it can be told from the block's bytes.
    [[nodiscard]] bool InputEnded() const { return m_bInputEnded; }
    // The client has gone: what it sent and the answers meant for it are dropped. A reading or a sweep it
    // waited for, or started, is abandoned, so that the next client is served at once; a chip operation
    // ends unseen first (a write is let finish rather than leave the chip half written).
    void ClientGone();

    // The ends of the instrument's requests.
    void FrequencyMeasured(const counter::CounterReading& reading);
    void SweepTaken(const afm::CSweepData& data);
    void ChipRead(std::span<const std::uint8_t> bytes);
    void ChipWritten();
    void RequestFailed(scpi::Error error);

private:
    enum class Awaiting { Nothing, Frequency, ChipRead, ChipVerify, ChipWrite };
    // An overlapped command's work, under way while the commands after it run.
    enum class Operation { Nothing, Sweep, Count };

    void RunUnits();
    void Execute(const scpi::ProgramUnit& unit);
    void Answer(std::string_view text);
    void EndMessage();
    // In hertz, or SCPI's overflow value with an error queued for a count over range.
    void AnswerFrequency(const counter::CounterReading& reading);
    void Fail(int code, std::string detail = {});
    void Reset();
    void OperationEnded();
    // The value of *ESE or *SRE, or a queued error.
    [[nodiscard]] std::optional<int> RegisterValue(const scpi::Parameter& parameter);

    // Command groups.
    void SetGate(const scpi::ProgramUnit& unit);
    void SetInput(const scpi::ProgramUnit& unit);
    void SetSweepEdge(const scpi::ProgramUnit& unit, bool start);
    void ChooseChipNamed(const scpi::ProgramUnit& unit);
    void WriteChip(const scpi::ProgramUnit& unit);
    // The chip chosen, or a queued error that says none is.
    [[nodiscard]] bool ChipChosen();
    [[nodiscard]] std::string Identity() const;
    [[nodiscard]] std::string SweepValues(bool frequencies) const;

    IScpiInstrument& m_instrument;
    ScpiStart m_start;
    std::function<void(std::string_view)> m_send;
    scpi::CInputFramer m_framer;
    scpi::CErrorQueue m_errors;
    scpi::CStatusRegisters m_status;

    // The units of the message in hand not yet run, and the answers it has given so far.
    std::deque<scpi::ParsedUnit> m_units;
    std::string m_response;
    bool m_bAnswered = false;
    bool m_bInMessage = false;
    bool m_bRunning = false;
    Awaiting m_awaiting = Awaiting::Nothing;
    Operation m_operation = Operation::Nothing;
    // The next unit waits for the operation to end.
    bool m_bHeld = false;
    // *OPC was given while the operation ran: its end sets the operation complete event.
    bool m_bOpcPending = false;
    bool m_bInputEnded = false;
    // The client went while the instrument worked: its answer goes nowhere.
    bool m_bAnswerDropped = false;

    counter::CounterChoices m_counter;
    std::optional<counter::CounterReading> m_latestReading;
    afm::CSweepSettings m_sweep;
    // The edges as asked for: the words stand for them only to within a step, and an edge set again must
    // not drift by that each time.
    std::uint32_t m_nStartHz = 0;
    std::uint32_t m_nStopHz = 0;
    // The latest sweep and the settings it was taken with.
    std::optional<afm::CSweepData> m_latestSweep;
    afm::CSweepSettings m_sweptWith;
    afm::CSweepSettings m_sweeping;  // the settings of the sweep under way

    std::string m_strChip;
    catalogue::ChipParams m_chipParams{};
    std::size_t m_nChipSize = 0;
    // The image last written to the chip, what a verify compares it with.
    std::vector<std::uint8_t> m_written;
    // The image on its way to the chip.
    std::vector<std::uint8_t> m_pendingImage;
};

}  // namespace metercli
