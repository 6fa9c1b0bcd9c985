#include "control/protocol_engine.h"

#include "protocol/command_bytes.h"
#include "protocol/firmware_lines.h"
#include "protocol/protocol.h"
#include "protocol/reply_payloads.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace control {

namespace {

using namespace protocol;

constexpr int EXCHANGE_TIME_MS = static_cast<int>(STANDARD_TIME_ALLOWED.count());
constexpr int COUNT_TIME_MS = static_cast<int>(COUNT_TIME_ALLOWED.count());
constexpr int CHUNK_TIME_MS = static_cast<int>(CHIP_CHUNK_TIME_ALLOWED.count());
constexpr int LINE_TIME_MS = static_cast<int>(UPGRADE_LINE_TIME_ALLOWED.count());
constexpr int FAILED_DELAY_MS = 500;
constexpr int UPGRADE_DONE_DELAY_MS = 500;
constexpr int CLOSE_DELAY_MS = 200;
constexpr int CLOSE_AFTER_REPLY_MS = 100;

// The fastest gate stands in for a gate index that has none: the page shows nothing for such a gate, and
// the short cycle keeps the link alive and takes up the user's next choice at once.
constexpr std::uint8_t FALLBACK_GATE_INDEX = 3;

std::uint8_t CounterSetupByte(const ICounterPageData* page) {
    const int gate = page ? page->GateIndex() : 0;
    const auto input = static_cast<std::uint8_t>(page ? page->InputIndex() : 0);
    const std::optional<std::uint8_t> byte =
        gate >= 0 && gate <= 255 ? GateInputByte(static_cast<std::uint8_t>(gate), input) : std::nullopt;
    return byte.value_or(*GateInputByte(FALLBACK_GATE_INDEX, input));
}

std::string Format(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

CProtocolEngine::CProtocolEngine(IProtocolHost& host) : m_host(host) {}

// ---- entry points -------------------------------------------------------------------------------------

void CProtocolEngine::OnConnect() {
    if (!m_host.OpenPort()) return;
    m_host.SetLamp(Lamp::Connect, true);
    m_host.SetLamp(Lamp::Error, true);
    m_host.EnableConfig(false);
    EnterState(State::Hello);
}

void CProtocolEngine::OnCommResponse() { Dispatch(Event::CommResponse); }

void CProtocolEngine::OnTimer() { Dispatch(Event::Timer); }

void CProtocolEngine::OnCloseRequest() {
    StopTimer();
    StartTimer(CLOSE_DELAY_MS);
    m_nState = State::Closing;
}

void CProtocolEngine::OnChipRead(std::span<const std::uint8_t> block) {
    m_Block.assign(block.begin(), block.end());
    EnterState(State::ChipReadSetup);
}

void CProtocolEngine::OnChipWrite(std::span<const std::uint8_t> block) {
    m_Block.assign(block.begin(), block.end());
    EnterState(State::ChipWriteSetup);
}

void CProtocolEngine::OnFwUpgrade(std::span<const std::uint8_t> image) {
    m_Image.assign(image.begin(), image.end());
    EnterState(State::UpgradeRequest);
}

void CProtocolEngine::Dispatch(Event event) {
    if (m_nProgressDepth > 0) {
        m_HeldEvents.push_back({event, m_nTimerGeneration});
        return;
    }
    if (event == Event::CommResponse)
        HandleCommResponse();
    else
        HandleTimer();
    RunHeldEvents();
}

void CProtocolEngine::RunHeldEvents() {
    while (m_nProgressDepth == 0 && !m_HeldEvents.empty()) {
        const HeldEvent held = m_HeldEvents.front();
        m_HeldEvents.erase(m_HeldEvents.begin());
        if (held.event == Event::CommResponse) {
            HandleCommResponse();
        } else if (held.timerGeneration == m_nTimerGeneration) {
            // Only an expiry of the timer that still runs counts; a restarted or stopped timer has
            // replaced it.
            HandleTimer();
        }
    }
}

// ---- states -------------------------------------------------------------------------------------------

void CProtocolEngine::EnterState(State state) {
    m_nState = state;
    switch (state) {
    case State::Idle:
        StopTimer();
        break;
    case State::Hello:
        m_host.ExpectReply(1);
        m_host.SendByte(CMD_HELLO);
        StartTimer(EXCHANGE_TIME_MS);
        break;
    case State::Identify:
        m_host.ExpectReply(IDENTIFY_REPLY_BYTES);
        m_host.SendByte(CMD_IDENTIFY);
        StartTimer(EXCHANGE_TIME_MS);
        break;
    case State::Failed:
        StartTimer(FAILED_DELAY_MS);
        break;
    case State::CounterRead:
        m_host.ExpectReply(COUNT_REPLY_BYTES);
        m_host.SendByte(CMD_COUNTER_READ);
        StartTimer(COUNT_TIME_MS);
        break;
    case State::SweepRead:
        m_host.ExpectReply(SWEEP_REPLY_BYTES);
        m_host.SendByte(CMD_SWEEP_READ);
        StartTimer(EXCHANGE_TIME_MS);
        break;
    case State::CounterSetup: {
        m_host.ExpectReply(1);
        m_host.SendByte(CMD_COUNTER_SETUP);
        m_host.SendByte(CounterSetupByte(m_host.CounterPage()));
        StartTimer(EXCHANGE_TIME_MS);
        break;
    }
    case State::SweepSetup: {
        const ISweepPageData* page = m_host.SweepPage();
        const std::array<std::uint8_t, 8> bytes = page ? page->SweepParameterBytes() : std::array<std::uint8_t, 8>{};
        m_host.SendByte(CMD_SWEEP_SETUP);
        for (size_t i = 0; i + 1 < bytes.size(); ++i) m_host.SendByte(bytes[i]);
        m_host.ExpectReply(1);
        m_host.SendByte(bytes.back());
        StartTimer(EXCHANGE_TIME_MS);
        break;
    }
    case State::UpgradeRequest:
        m_host.ExpectReply(1);
        m_host.SendByte(CMD_UPGRADE);
        StartTimer(EXCHANGE_TIME_MS);
        break;
    case State::UpgradeTransfer:
        m_host.ProgressOpen();
        m_host.ProgressSetLimits(0, static_cast<int>(m_Image.size()));
        m_host.ProgressSetLabel("UPGRADE");
        m_nImagePos = 0;
        m_nLine = 1;
        for (size_t i = 0; i + 1 < UPGRADE_SYNC.size(); ++i) m_host.SendByte(UPGRADE_SYNC[i]);
        m_host.ExpectReply(1);
        m_host.SendByte(UPGRADE_SYNC.back());
        StartTimer(EXCHANGE_TIME_MS);
        break;
    case State::UpgradeDone:
        StopTimer();
        StartTimer(UPGRADE_DONE_DELAY_MS);
        break;
    case State::UpgradeFailed:
        m_host.ProgressClose();
        StopTimer();
        m_host.ShowMessage(Format("Error Upgrade line %d", m_nLine));
        break;
    case State::ChipReadSetup:
    case State::ChipWriteSetup:
        SendChipSetup();
        StartTimer(EXCHANGE_TIME_MS);
        break;
    case State::ChipReadData: {
        StopTimer();
        IProgrammerPageData* page = m_host.ProgrammerPage();
        const size_t size = page ? page->ChipBuffer().size() : 0;
        m_host.ExpectReply(static_cast<std::uint16_t>(size & 0xFFFF));
        m_host.SendByte(CMD_CHIP_READ);
        break;
    }
    case State::ChipWriteData: {
        StopTimer();
        IProgrammerPageData* page = m_host.ProgrammerPage();
        m_host.ProgressOpen();
        m_host.ProgressSetLimits(0, page ? static_cast<int>(page->ChipBuffer().size()) : 0);
        m_host.ProgressSetLabel("WRITE TO CHIP");
        m_nWritePos = 0;
        m_host.ExpectReply(1);
        m_host.SendByte(CMD_CHIP_WRITE);
        StartTimer(EXCHANGE_TIME_MS);
        break;
    }
    case State::Closing:
        break;
    }
}

void CProtocolEngine::SendChipSetup() {
    // A block too long for its length byte cannot be sent; the exchange then fails like a refused one.
    const std::optional<std::vector<std::uint8_t>> command = ChipSetupCommand(m_Block);
    if (!command) {
        m_host.ExpectReply(0);
        return;
    }
    for (size_t i = 0; i + 1 < command->size(); ++i) m_host.SendByte((*command)[i]);
    m_host.ExpectReply(1);
    m_host.SendByte(command->back());
}

// ---- replies ------------------------------------------------------------------------------------------

void CProtocolEngine::HandleCommResponse() {
    StopTimer();
    const std::span<const std::uint8_t> reply = m_host.Reply();
    const std::uint8_t first = reply.empty() ? 0 : reply.front();
    const auto acknowledge = [&](std::uint8_t expected, State next) {
        EnterState(!reply.empty() && first == expected ? next : State::Failed);
    };

    switch (m_nState) {
    case State::Idle:
    case State::Failed:
    case State::UpgradeDone:
    case State::UpgradeFailed:
        break;
    case State::Hello:
        acknowledge(REPLY_HELLO, State::Identify);
        break;
    case State::Identify: {
        m_host.AppendStatusText("\r\n" + IdentificationText(reply));
        ContinueWithPage();
        break;
    }
    case State::CounterRead:
        if (m_nPage == PAGE_FREQ && reply.size() >= COUNT_REPLY_BYTES) {
            ICounterPageData* page = m_host.CounterPage();
            if (page) page->StoreCount(reply.first<COUNT_REPLY_BYTES>());
            EnterState(State::CounterSetup);
            if (page) page->ShowFrequency();
        } else {
            ContinueWithPage();
        }
        break;
    case State::SweepRead:
        if (m_nPage == PAGE_AFM && reply.size() >= SWEEP_REPLY_BYTES) {
            ISweepPageData* page = m_host.SweepPage();
            if (page) page->StoreBlock(reply.first(SWEEP_REPLY_BYTES));
            EnterState(State::SweepSetup);
            if (page) page->DrawResponse();
        } else {
            ContinueWithPage();
        }
        break;
    case State::CounterSetup:
        acknowledge(REPLY_COUNTER_SETUP, State::CounterRead);
        break;
    case State::SweepSetup:
        acknowledge(REPLY_SWEEP_SETUP, State::SweepRead);
        break;
    case State::UpgradeRequest:
        acknowledge(REPLY_UPGRADE, State::UpgradeTransfer);
        break;
    case State::UpgradeTransfer:
        if (first == REPLY_NEXT || first == REPLY_NEXT_LINE) {
            SendNextLine();
        } else if (first == REPLY_DONE || first == REPLY_UPGRADE_DONE) {
            EnterState(State::UpgradeDone);
        } else if (first == REPLY_UPGRADE_HALT) {
            // The loader has stopped; nothing is sent in answer. The normal time limit still runs, so the
            // transfer ends with its line message instead of leaving the window disabled for good.
            StartTimer(EXCHANGE_TIME_MS);
        } else {
            EnterState(State::UpgradeFailed);
        }
        break;
    case State::ChipReadSetup:
    case State::ChipWriteSetup:
        if (reply.empty() || first != REPLY_CHIP_SETUP) {
            EnterState(State::Failed);
        } else if (m_nPage != PAGE_PROG || !m_host.ProgrammerPage()) {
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
        if (first == REPLY_NEXT) {
            SendNextChunk();
        } else {
            m_host.ProgressClose();
            if (first == REPLY_DONE) {
                if (IProgrammerPageData* page = m_host.ProgrammerPage()) page->OnVerify();
            }
            EnterState(State::Idle);
            StartTimer(CHUNK_TIME_MS);
        }
        break;
    case State::Closing:
        StartTimer(CLOSE_AFTER_REPLY_MS);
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
    IProgrammerPageData* page = m_host.ProgrammerPage();
    if (!page) return;
    const std::span<std::uint8_t> buffer = page->ChipBuffer();
    const std::span<const std::uint8_t> reply = m_host.Reply();
    std::copy_n(reply.begin(), std::min(buffer.size(), reply.size()), buffer.begin());
    page->OnReadDone();
}

void CProtocolEngine::SendNextLine() {
    m_host.ExpectReply(1);
    const FirmwareLine line = CutFirmwareLine(m_Image, static_cast<size_t>(m_nImagePos));
    for (std::uint8_t byte : line.bytes) {
        m_host.SendByte(byte);
        m_host.PauseAfterLineByte();
    }
    ++m_nLine;
    m_nImagePos = static_cast<int>(line.nextPosition);
    m_host.ProgressSetLabel(Format("UPGRADE TRANSMITED LINE %d", m_nLine));
    SetProgressPosition(m_nImagePos);
    StartTimer(LINE_TIME_MS);
}

void CProtocolEngine::SendNextChunk() {
    m_host.ExpectReply(1);
    IProgrammerPageData* page = m_host.ProgrammerPage();
    const std::span<const std::uint8_t> buffer = page ? page->ChipBuffer() : std::span<std::uint8_t>{};
    for (std::uint8_t byte : ChipWriteChunk(buffer, static_cast<size_t>(m_nWritePos))) {
        m_host.SendByte(byte);
        ++m_nWritePos;
    }
    SetProgressPosition(m_nWritePos);
    StartTimer(CHUNK_TIME_MS);
}

void CProtocolEngine::SetProgressPosition(int position) {
    ++m_nProgressDepth;
    m_host.ProgressSetPosition(position);
    --m_nProgressDepth;
}

// ---- timer --------------------------------------------------------------------------------------------

void CProtocolEngine::HandleTimer() {
    if (m_nState == State::Closing) {
        m_host.ClosePort();
        m_host.EndDialog();
        return;
    }
    LinkLost();
}

void CProtocolEngine::LinkLost() {
    m_host.SetLamp(Lamp::Connect, false);
    m_host.SetLamp(Lamp::Error, false);
    m_host.EnableConfig(true);
    m_host.SetStatusText("No device");
    m_host.ClosePort();
    if (m_nState == State::UpgradeTransfer) EnterState(State::UpgradeFailed);
    StopTimer();
    if (m_nState == State::UpgradeDone) {
        m_host.ProgressClose();
        m_host.ShowMessage("Upgrade completed");
        EnterState(State::Idle);
    }
}

void CProtocolEngine::StartTimer(int milliseconds) {
    ++m_nTimerGeneration;
    m_host.StartTimer(milliseconds);
}

void CProtocolEngine::StopTimer() {
    ++m_nTimerGeneration;
    m_host.StopTimer();
}

}  // namespace control
