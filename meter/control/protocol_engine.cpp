#include "control/protocol_engine.h"

// Project
#include "protocol/command_bytes.h"
#include "protocol/firmware_lines.h"
#include "protocol/reply_payloads.h"

// Standard
#include <algorithm>
#include <cstdio>
#include <string>

namespace control {

namespace {

using namespace protocol;
using std::chrono::milliseconds;

constexpr milliseconds FAILED_DELAY{500};
constexpr milliseconds UPGRADE_DONE_DELAY{500};
constexpr milliseconds CLOSE_DELAY{200};
constexpr milliseconds CLOSE_AFTER_REPLY{100};

// The fastest gate stands in for a gate index that has none: the page shows nothing for such a gate, and
// the short cycle keeps the link alive and takes up the user's next choice at once.
constexpr std::uint8_t FALLBACK_GATE_INDEX = 3;

// The gate and input as the counter is set up with them: a gate without a code measures with the fastest,
// and any input but the divided one goes out as 1:1.
struct CounterSetUp {
    std::uint8_t gateIndex;
    std::uint8_t inputIndex;
};

CounterSetUp CounterSetUpFor(const ICounterPageData* page) {
    const int gate = page ? page->GateIndex() : 0;
    const int input = page ? page->InputIndex() : 0;
    const bool known = gate >= 0 && static_cast<std::size_t>(gate) < COUNTER_GATES.size();
    return {known ? static_cast<std::uint8_t>(gate) : FALLBACK_GATE_INDEX,
            IsDividedInput(input) ? COUNTER_DIVIDED_INPUT_INDEX : std::uint8_t{0}};
}

// Every command but the chip read has a fixed reply length, and that fits the 16-bit expected count.
std::uint16_t TableReplyLength(Command command) {
    return static_cast<std::uint16_t>(Describe(command).replyLength.value_or(0));
}

bool IsBlank(std::uint8_t byte) { return byte == '\r' || byte == '\n' || byte == ' ' || byte == '\t'; }

// The lines of the image that hold more than line ends and blanks.
int CountFirmwareLines(std::span<const std::uint8_t> image) {
    int lines = 0;
    for (std::size_t at = 0; at < image.size();) {
        const FirmwareLine line = CutFirmwareLine(image, at);
        if (!std::all_of(line.bytes.begin(), line.bytes.end(), IsBlank)) ++lines;
        at = line.nextPosition;
    }
    return lines;
}

std::string Format(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

CProtocolEngine::CProtocolEngine(const ProtocolHost& host)
    : m_timer(host.timer), m_link(host.link), m_view(host.view), m_pages(host.pages), m_pWindow(host.window) {}

// ---- entry points -------------------------------------------------------------------------------------

Measuring CProtocolEngine::GetMeasuring() const {
    if (!m_bLinkUp) return m_bLinkLost ? Measuring::Lost : Measuring::Stopped;
    return m_nState == State::Idle ? Measuring::Stopped : Measuring::Running;
}

void CProtocolEngine::OnConnect() {
    Handle([this] {
        if (!m_link.OpenPort()) {
            // A port that was open and now refuses its settings has been closed: the link is gone. A window
            // that is closing ends at its own time all the same.
            if (m_bLinkUp && m_nState != State::Closing) LinkLost();
            return;
        }
        m_bLinkUp = true;
        m_link.SetLamp(Lamp::Connect, true);
        m_link.SetLamp(Lamp::Error, true);
        if (m_pWindow) m_pWindow->EnableConfig(false);
        if (ExchangeInFlight()) {
            m_bHelloAfterExchange = true;
            return;
        }
        EnterState(State::Hello);
    });
}

void CProtocolEngine::OnDeviceLost() {
    Handle([this] {
        // Closing ends the window at its own time; a link already lost has nothing left to close.
        if (m_nState == State::Closing || !m_bLinkUp) return;
        LinkLost(commlink::LinkLoss::DeviceGone);
    });
}

bool CProtocolEngine::ExchangeInFlight() const {
    switch (m_nState) {
    case State::Idle:
    case State::Failed:
    case State::UpgradeDone:
    case State::UpgradeFailed:
    case State::Closing:
        return false;
    default:
        return m_nExchange != 0;
    }
}

void CProtocolEngine::OnCommResponse(std::uint32_t exchange) {
    Handle([this, exchange] {
        if (exchange == m_nExchange) HandleCommResponse();
    });
}

void CProtocolEngine::OnTimer() {
    Handle([this] { HandleTimer(); });
}

void CProtocolEngine::OnCloseRequest() {
    Handle([this] {
        // The window manager's close box still reaches a window that the progress window has disabled.
        // The transfer ends with the window; its progress window goes now, not with the window.
        if (m_nState == State::ChipWriteData || m_nState == State::UpgradeTransfer || m_nState == State::UpgradeDone)
            m_view.ProgressClose();
        StopTimer();
        StartTimer(CLOSE_DELAY);
        m_bHelloAfterExchange = false;
        m_nState = State::Closing;
    });
}

void CProtocolEngine::OnChipRead(std::span<const std::uint8_t> block) {
    Handle([this, block = std::vector<std::uint8_t>(block.begin(), block.end())] {
        if (ProgrammerBusy()) return;
        m_Block = block;
        EnterState(State::ChipReadSetup);
    });
}

void CProtocolEngine::OnChipWrite(std::span<const std::uint8_t> block) {
    Handle([this, block = std::vector<std::uint8_t>(block.begin(), block.end())] {
        if (ProgrammerBusy()) return;
        m_Block = block;
        EnterState(State::ChipWriteSetup);
    });
}

void CProtocolEngine::OnFwUpgrade(std::span<const std::uint8_t> image) {
    Handle([this, image = std::vector<std::uint8_t>(image.begin(), image.end())] {
        if (ProgrammerBusy()) return;
        m_Image = image;
        EnterState(State::UpgradeRequest);
    });
}

bool CProtocolEngine::ImageLeftToSend() const {
    const auto unsent = std::span(m_Image).subspan(std::min(m_Image.size(), static_cast<std::size_t>(m_nImagePos)));
    return !std::all_of(unsent.begin(), unsent.end(), IsBlank);
}

bool CProtocolEngine::ProgrammerBusy() const {
    if (m_nExchange == 0) return false;
    switch (m_nState) {
    case State::ChipReadSetup:
    case State::ChipReadData:
    case State::ChipWriteSetup:
    case State::ChipWriteData:
    case State::UpgradeRequest:
        return true;
    default:
        return false;
    }
}

std::optional<CProtocolEngine::Transfer> CProtocolEngine::RunningTransfer() const {
    if (m_nExchange == 0) return std::nullopt;
    switch (m_nState) {
    case State::ChipWriteSetup:
        return Transfer{Transfer::Kind::ChipWrite, 0, 0};
    case State::ChipWriteData:
        return Transfer{Transfer::Kind::ChipWrite, m_nWritePos, m_nWriteLength};
    case State::UpgradeRequest:
        return Transfer{Transfer::Kind::Upgrade, 0, 0};
    case State::UpgradeTransfer:
        return Transfer{Transfer::Kind::Upgrade, m_nLine - 1, m_nLineCount};
    default:
        return std::nullopt;
    }
}

void CProtocolEngine::Handle(std::function<void()> event) {
    if (m_bHandling) {
        m_HeldEvents.push_back(std::move(event));
        return;
    }
    m_bHandling = true;
    event();
    while (!m_HeldEvents.empty()) {
        const std::function<void()> held = std::move(m_HeldEvents.front());
        m_HeldEvents.pop_front();
        held();
    }
    m_bHandling = false;
    ShowMeasuringIfChanged();
}

void CProtocolEngine::ShowMeasuringIfChanged() {
    const Measuring measuring = GetMeasuring();
    if (measuring == m_nMeasuringShown) return;
    m_nMeasuringShown = measuring;
    if (m_pWindow) m_pWindow->ShowMeasuring(measuring);
}

// ---- states -------------------------------------------------------------------------------------------

void CProtocolEngine::EnterState(State state) {
    // Any new exchange replaces the one that a pending hello waited for.
    m_bHelloAfterExchange = false;
    m_nState = state;
    switch (state) {
    case State::Idle:
        StopTimer();
        break;
    case State::Hello:
        SendCommand(Command::Hello);
        break;
    case State::Identify:
        SendCommand(Command::Identify);
        break;
    case State::Failed:
        StartTimer(FAILED_DELAY);
        break;
    case State::CounterRead:
        SendCommand(Command::CounterRead);
        break;
    case State::SweepRead:
        SendCommand(Command::SweepRead);
        break;
    case State::CounterSetup: {
        const CounterSetUp setUp = CounterSetUpFor(m_pages.CounterPage());
        m_nCountGate = setUp.gateIndex;
        m_nCountInput = setUp.inputIndex;
        const std::uint8_t gateInput = *GateInputByte(setUp.gateIndex, setUp.inputIndex);
        SendCommand(Command::CounterSetup, std::span(&gateInput, 1));
        break;
    }
    case State::SweepSetup: {
        const ISweepPageData* page = m_pages.SweepPage();
        const std::array<std::uint8_t, SWEEP_PARAMETER_BYTES> bytes =
            page ? page->SweepParameterBytes() : std::array<std::uint8_t, SWEEP_PARAMETER_BYTES>{};
        SendCommand(Command::SweepSetup, bytes);
        break;
    }
    case State::UpgradeRequest:
        SendCommand(Command::Upgrade);
        break;
    case State::UpgradeTransfer:
        m_view.ProgressOpen();
        m_view.ProgressSetLimits(0, static_cast<int>(m_Image.size()));
        m_view.ProgressSetLabel("UPGRADE");
        m_nImagePos = 0;
        m_nLine = 1;
        m_nLineCount = CountFirmwareLines(m_Image);
        SendCommand(Command::UpgradeSync, std::span(UPGRADE_SYNC).subspan(1));
        break;
    case State::UpgradeDone:
        StopTimer();
        StartTimer(UPGRADE_DONE_DELAY);
        break;
    case State::UpgradeFailed:
        m_view.ProgressClose();
        StopTimer();
        m_view.ShowMessage(Format("Error Upgrade line %d", m_nLine));
        break;
    case State::ChipReadSetup:
    case State::ChipWriteSetup:
        SendChipSetup();
        break;
    case State::ChipReadData: {
        IProgrammerPageData* page = m_pages.ProgrammerPage();
        m_nReadLength = (page ? page->ChipBuffer().size() : 0) & 0xFFFF;
        SendCommand(Command::ChipRead, {}, static_cast<std::uint16_t>(m_nReadLength));
        StartTimer(ChipReadTimeAllowed(m_nReadLength, m_link.ByteTime()));
        break;
    }
    case State::ChipWriteData: {
        StopTimer();
        IProgrammerPageData* page = m_pages.ProgrammerPage();
        m_view.ProgressOpen();
        m_nWriteLength = page ? static_cast<int>(page->ChipBuffer().size()) : 0;
        m_view.ProgressSetLimits(0, m_nWriteLength);
        m_view.ProgressSetLabel("WRITE TO CHIP");
        m_nWritePos = 0;
        SendCommand(Command::ChipWrite);
        break;
    }
    case State::Closing:
        break;
    }
}

void CProtocolEngine::SendCommand(Command command, std::span<const std::uint8_t> parameters) {
    SendCommand(command, parameters, TableReplyLength(command));
}

void CProtocolEngine::SendCommand(Command command, std::span<const std::uint8_t> parameters,
                                  std::uint16_t replyLength) {
    const CommandDescription& description = Describe(command);
    if (parameters.empty()) {
        ExpectReply(replyLength);
        m_link.SendByte(description.code);
    } else {
        m_link.SendByte(description.code);
        for (std::uint8_t byte : parameters.first(parameters.size() - 1)) m_link.SendByte(byte);
        ExpectReply(replyLength);
        m_link.SendByte(parameters.back());
    }
    if (description.timeAllowed)
        StartTimer(*description.timeAllowed);
    else
        StopTimer();
}

void CProtocolEngine::SendChipSetup() {
    // The block and, after it, its length. A block too long for its length byte cannot be sent; the
    // exchange then runs out of time like an unanswered one.
    const std::optional<std::vector<std::uint8_t>> command = ChipSetupCommand(m_Block);
    if (!command) {
        ExpectReply(0);
        StartTimer(*Describe(Command::ChipSetup).timeAllowed);
        return;
    }
    SendCommand(Command::ChipSetup, std::span(*command).subspan(1));
}

void CProtocolEngine::ExpectReply(std::uint16_t length) { m_nExchange = m_link.ExpectReply(length); }

// ---- replies ------------------------------------------------------------------------------------------

void CProtocolEngine::HandleCommResponse() {
    if (m_bHelloAfterExchange) {
        // The reply of the exchange that Connect interrupted: it has ended, and the hello goes out now.
        StopTimer();
        EnterState(State::Hello);
        return;
    }
    // States that wait for no reply leave their timer alone: stopping it would leave them waiting for ever.
    if (m_nState == State::Idle || m_nState == State::Failed || m_nState == State::UpgradeDone ||
        m_nState == State::UpgradeFailed)
        return;

    StopTimer();
    const std::span<const std::uint8_t> reply = m_link.Reply();
    const std::uint8_t first = reply.empty() ? 0 : reply.front();
    // Whether the reply is the one byte that the command table gives as the command's success.
    const auto acknowledges = [&](Command command) {
        return !reply.empty() && first == Describe(command).acknowledgement;
    };
    const auto acknowledge = [&](Command command, State next) { EnterState(acknowledges(command) ? next : State::Failed); };

    switch (m_nState) {
    case State::Idle:
    case State::Failed:
    case State::UpgradeDone:
    case State::UpgradeFailed:
        break;
    case State::Hello:
        acknowledge(Command::Hello, State::Identify);
        break;
    case State::Identify: {
        m_view.ShowIdentification(IdentificationText(reply));
        ContinueWithPage();
        break;
    }
    case State::CounterRead:
        if (m_nPage == PAGE_FREQ && reply.size() >= COUNT_REPLY_BYTES) {
            ICounterPageData* page = m_pages.CounterPage();
            // Taken before the next set-up reads the choices shown now.
            if (page) page->StoreCount(reply.first<COUNT_REPLY_BYTES>(), m_nCountGate, m_nCountInput);
            // A host that had what it wanted from this count (the command line's SCPI server) has left the
            // page while storing it: no further count is begun for nobody.
            if (m_nPage == PAGE_FREQ) {
                EnterState(State::CounterSetup);
            } else {
                ContinueWithPage();
            }
            if (page) page->ShowFrequency();
        } else {
            ContinueWithPage();
        }
        break;
    case State::SweepRead:
        if (m_nPage == PAGE_AFM && reply.size() >= SWEEP_REPLY_BYTES) {
            ISweepPageData* page = m_pages.SweepPage();
            if (page) page->StoreBlock(reply.first(SWEEP_REPLY_BYTES));
            if (m_nPage == PAGE_AFM) {
                EnterState(State::SweepSetup);
            } else {
                ContinueWithPage();
            }
            if (page) page->DrawResponse();
        } else {
            ContinueWithPage();
        }
        break;
    case State::CounterSetup:
        acknowledge(Command::CounterSetup, State::CounterRead);
        break;
    case State::SweepSetup:
        acknowledge(Command::SweepSetup, State::SweepRead);
        break;
    case State::UpgradeRequest:
        acknowledge(Command::Upgrade, State::UpgradeTransfer);
        break;
    case State::UpgradeTransfer:
        if (first == REPLY_NEXT || first == REPLY_NEXT_LINE) {
            SendNextLine();
        } else if (first == REPLY_DONE || first == REPLY_UPGRADE_DONE) {
            // A loader that ends before the image has gone out has not taken the new firmware; that must
            // never read as a completed upgrade.
            EnterState(ImageLeftToSend() ? State::UpgradeFailed : State::UpgradeDone);
        } else if (first == REPLY_UPGRADE_HALT) {
            // The loader has stopped; nothing is sent in answer. The line's time limit still runs, so the
            // transfer ends with its line message instead of leaving the window disabled for good.
            StartTimer(UPGRADE_LINE_TIME_ALLOWED);
        } else {
            EnterState(State::UpgradeFailed);
        }
        break;
    case State::ChipReadSetup:
    case State::ChipWriteSetup:
        if (!acknowledges(Command::ChipSetup)) {
            EnterState(State::Failed);
        } else if (m_nPage != PAGE_PROG || !m_pages.ProgrammerPage()) {
            // The page that asked has gone; the operation ends and the page shown takes over.
            ContinueWithPage();
        } else {
            EnterState(m_nState == State::ChipReadSetup ? State::ChipReadData : State::ChipWriteData);
        }
        break;
    case State::ChipReadData:
        if (m_nPage == PAGE_PROG) {
            StoreChipImage();
            EnterState(State::Idle);
        } else {
            ContinueWithPage();
        }
        break;
    case State::ChipWriteData:
        if (acknowledges(Command::ChipWrite)) {
            SendNextChunk();
        } else {
            m_view.ProgressClose();
            if (first == REPLY_DONE) {
                if (IProgrammerPageData* page = m_pages.ProgrammerPage()) page->OnVerify();
            }
            EnterState(State::Idle);
            StartTimer(CHIP_CHUNK_TIME_ALLOWED);
        }
        break;
    case State::Closing:
        StartTimer(CLOSE_AFTER_REPLY);
        break;
    }
}

void CProtocolEngine::ContinueWithPage() {
    switch (m_nPage) {
    case PAGE_AFM:
        EnterState(State::SweepSetup);
        break;
    case PAGE_FREQ:
        EnterState(State::CounterSetup);
        break;
    default:
        EnterState(State::Idle);
        break;
    }
}

void CProtocolEngine::StoreChipImage() {
    IProgrammerPageData* page = m_pages.ProgrammerPage();
    if (!page) return;
    const std::span<std::uint8_t> buffer = page->ChipBuffer();
    const std::span<const std::uint8_t> reply = m_link.Reply();
    std::copy_n(reply.begin(), std::min(buffer.size(), reply.size()), buffer.begin());
    page->OnReadDone();
}

void CProtocolEngine::SendNextLine() {
    ExpectReply(1);
    const FirmwareLine line = CutFirmwareLine(m_Image, static_cast<size_t>(m_nImagePos));
    for (std::uint8_t byte : line.bytes) {
        m_link.SendByte(byte);
        m_link.PauseAfterLineByte();
    }
    ++m_nLine;
    m_nImagePos = static_cast<int>(line.nextPosition);
    m_view.ProgressSetLabel(Format("UPGRADE TRANSMITED LINE %d", m_nLine));
    m_view.ProgressSetPosition(m_nImagePos);
    StartTimer(UPGRADE_LINE_TIME_ALLOWED);
}

void CProtocolEngine::SendNextChunk() {
    ExpectReply(1);
    IProgrammerPageData* page = m_pages.ProgrammerPage();
    const std::span<const std::uint8_t> buffer = page ? page->ChipBuffer() : std::span<std::uint8_t>{};
    for (std::uint8_t byte : ChipWriteChunk(buffer, static_cast<size_t>(m_nWritePos))) {
        m_link.SendByte(byte);
        ++m_nWritePos;
    }
    m_view.ProgressSetPosition(m_nWritePos);
    StartTimer(CHIP_CHUNK_TIME_ALLOWED);
}

// ---- timer --------------------------------------------------------------------------------------------

void CProtocolEngine::HandleTimer() {
    if (m_nState == State::Closing) {
        m_link.ClosePort();
        m_view.EndDialog();
        return;
    }
    if (m_nState == State::ChipReadData && ChipReadStillComing()) return;
    if (m_bHelloAfterExchange) {
        // The exchange that Connect interrupted has run out of time; the hello gets a limit of its own.
        EnterState(State::Hello);
        return;
    }
    LinkLost();
}

bool CProtocolEngine::ChipReadStillComing() {
    // A slow chip may keep the instrument from answering at line speed: the read is given up only when
    // nothing has come for as long as the bytes still missing are allowed.
    const std::size_t received = std::min(m_link.Reply().size(), m_nReadLength);
    const milliseconds allowed = ChipReadTimeAllowed(m_nReadLength - received, m_link.ByteTime());
    const milliseconds quiet = m_link.SinceLastReplyByte();
    if (quiet >= allowed) return false;
    StartTimer(allowed - quiet);
    return true;
}

void CProtocolEngine::LinkLost(std::optional<commlink::LinkLoss> why) {
    m_bLinkUp = false;
    m_bLinkLost = true;
    m_bHelloAfterExchange = false;
    m_link.SetLamp(Lamp::Connect, false);
    m_link.SetLamp(Lamp::Error, false);
    if (m_pWindow) {
        m_pWindow->EnableConfig(true);
        m_pWindow->SetStatusText("No device");
    }
    // After an upgrade the instrument restarts and is expected to fall silent: that is no fault to explain.
    if (m_nState != State::UpgradeDone)
        m_view.ExplainLinkLost(why.value_or(m_nState == State::Failed ? commlink::LinkLoss::WrongAnswer
                                                                      : commlink::LinkLoss::NoAnswer));
    m_link.ClosePort();
    // The exchange is given up: a notice of its reply that is already queued (the reply came in as the time
    // ran out) must not carry the conversation on over the closed port.
    m_nExchange = 0;
    // A write cut off leaves no reply to close the progress window, which would keep the main window
    // disabled for good, Connect included.
    if (m_nState == State::ChipWriteData) m_view.ProgressClose();
    if (m_nState == State::UpgradeTransfer) EnterState(State::UpgradeFailed);
    StopTimer();
    if (m_nState == State::UpgradeDone) {
        m_view.ProgressClose();
        m_view.ShowMessage(std::string(UPGRADE_COMPLETED_TEXT));
        EnterState(State::Idle);
    }
}

void CProtocolEngine::StartTimer(milliseconds time) { m_timer.StartTimer(static_cast<int>(time.count())); }

void CProtocolEngine::StopTimer() { m_timer.StopTimer(); }

}  // namespace control
