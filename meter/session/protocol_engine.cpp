#include "session/protocol_engine.h"

// Project
#include "protocol/command_bytes.h"
#include "protocol/firmware_lines.h"
#include "protocol/reply_payloads.h"

// Standard
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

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

// Whether a value of an enumeration has a name: both compilers spell one without a name as a cast,
// "(control::State)7", where they write the name of one that has.
template <auto Value>
constexpr bool IsNamed() {
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::size_t at = signature.find("Value = ");
    return at != std::string_view::npos && signature[at + 8] != '(';
}

enum class Probe : std::uint8_t { Named = 1 };
static_assert(IsNamed<Probe::Named>() && !IsNamed<static_cast<Probe>(2)>(), "IsNamed tells names from numbers");

constexpr std::size_t STATE_CODES = 256;

template <std::size_t... Codes>
constexpr std::array<bool, STATE_CODES> NamedStateCodes(std::index_sequence<Codes...>) {
    return {IsNamed<static_cast<State>(Codes)>()...};
}

// The codes of State that have a name.
constexpr std::array<bool, STATE_CODES> IS_STATE = NamedStateCodes(std::make_index_sequence<STATE_CODES>{});

}  // namespace

// ---- the state table -----------------------------------------------------------------------------------

// Entry runs the columns in their order: stop the timer, the entry action, the command (with its
// parameters, set up for its reply before its last byte, then its time from the command table), the
// state's own time limit. A reply stops the timer and goes to `takesReply`; the timer's expiry asks
// `onExpiry`, and otherwise the link is lost.
struct CProtocolEngine::StateRow {
    using Action = void (CProtocolEngine::*)();
    using Parameters = std::optional<std::vector<std::uint8_t>> (CProtocolEngine::*)();
    using Length = std::uint16_t (CProtocolEngine::*)();
    using Limit = milliseconds (CProtocolEngine::*)();
    using Reply = void (CProtocolEngine::*)(const StateRow&, std::span<const std::uint8_t>);
    using Store = std::function<void()> (CProtocolEngine::*)(std::span<const std::uint8_t>);
    using Expiry = bool (CProtocolEngine::*)();
    using Progress = std::pair<int, int> (CProtocolEngine::*)() const;

    State state = State::Idle;

    // ---- entry
    bool stopsTimer = false;
    // What the state does besides sending: the progress window of a transfer, the upgrade's message.
    Action enters = nullptr;
    // Its code, reply length, acknowledgement and time allowed are the command table's. A state that sends
    // a command waits for its reply; one that sends none waits for nothing.
    std::optional<Command> sends = std::nullopt;
    // The bytes after the code (null: none). A command whose bytes cannot be sent runs out of time like an
    // unanswered one.
    Parameters parameters = nullptr;
    // Where the command table leaves the reply's length to the chip in the socket (null: the table's).
    Length replyLength = nullptr;
    // A time limit of the state's own: fixed, or worked out on entry.
    std::optional<milliseconds> limit = std::nullopt;
    Limit limitFrom = nullptr;

    // ---- reply
    // Null: the reply is ignored, and the timer is left running; stopping it would leave the state waiting
    // for ever.
    Reply takesReply = nullptr;
    // Where the command's acknowledgement leads (LeadOnIfAcknowledged); any other reply leads to Failed.
    std::optional<State> acknowledged = std::nullopt;
    // Led to by an acknowledgement only while the programmer page that asked is shown; otherwise the page
    // shown takes over.
    bool needsProgrammerPage = false;
    // A measuring cycle's data (TakeMeasurement): the page it is for, and what stores it there.
    MeterPage measures = PAGE_NONE;
    Store stores = nullptr;
    // The measuring cycle that the state begins, for the page shown (ContinueWithPage).
    MeterPage beginsCycleOf = PAGE_NONE;

    // ---- timer
    // Null: the link is lost.
    Expiry onExpiry = nullptr;

    // ---- what the state is to the pages and the window
    // While it waits, the programmer page's requests are dropped (ProgrammerBusy).
    bool programmerBusy = false;
    // A transfer that closing the window would leave half done (RunningTransfer), and how far it has come
    // (null: nothing of it has gone out yet).
    std::optional<Transfer::Kind> transfer = std::nullopt;
    Progress progress = nullptr;
    // The progress window is open, keeping the main window disabled; the close request closes it.
    bool progressOpen = false;
};

namespace {
using Engine = CProtocolEngine;
}  // namespace

// A row's lines: entry; reply; timer and what the state is to the pages and the window.
constexpr CProtocolEngine::StateRow CProtocolEngine::STATE_TABLE[] = {
    {.state = State::Idle, .stopsTimer = true},
    {.state = State::Hello, .sends = Command::Hello,
     .takesReply = &Engine::LeadOnIfAcknowledged, .acknowledged = State::Identify,
     .onExpiry = &Engine::HelloAgainOnce},
    {.state = State::Identify, .sends = Command::Identify, .takesReply = &Engine::TakeIdentification},
    {.state = State::Failed, .limit = FAILED_DELAY},
    {.state = State::CounterRead, .sends = Command::CounterRead,
     .takesReply = &Engine::TakeMeasurement, .measures = PAGE_FREQ, .stores = &Engine::StoreCount},
    {.state = State::SweepRead, .sends = Command::SweepRead,
     .takesReply = &Engine::TakeMeasurement, .measures = PAGE_AFM, .stores = &Engine::StoreSweepBlock},
    {.state = State::CounterSetup, .sends = Command::CounterSetup, .parameters = &Engine::CounterSetupBytes,
     .takesReply = &Engine::LeadOnIfAcknowledged, .acknowledged = State::CounterRead, .beginsCycleOf = PAGE_FREQ},
    {.state = State::SweepSetup, .sends = Command::SweepSetup, .parameters = &Engine::SweepSetupBytes,
     .takesReply = &Engine::LeadOnIfAcknowledged, .acknowledged = State::SweepRead, .beginsCycleOf = PAGE_AFM},
    {.state = State::UpgradeRequest, .sends = Command::Upgrade,
     .takesReply = &Engine::LeadOnIfAcknowledged, .acknowledged = State::UpgradeTransfer,
     .programmerBusy = true, .transfer = Transfer::Kind::Upgrade},
    {.state = State::UpgradeTransfer, .enters = &Engine::OpenUpgradeProgress, .sends = Command::UpgradeSync,
     .parameters = &Engine::UpgradeSyncBytes,
     .takesReply = &Engine::TakeLoaderReply,
     .transfer = Transfer::Kind::Upgrade, .progress = &Engine::FirmwareLinesSent, .progressOpen = true},
    {.state = State::UpgradeDone, .stopsTimer = true, .limit = UPGRADE_DONE_DELAY, .progressOpen = true},
    {.state = State::UpgradeFailed, .enters = &Engine::ShowUpgradeFailed},
    {.state = State::ChipReadSetup, .sends = Command::ChipSetup, .parameters = &Engine::ChipSetupBytes,
     .takesReply = &Engine::LeadOnIfAcknowledged, .acknowledged = State::ChipReadData,
     .programmerBusy = true},
    {.state = State::ChipReadData, .sends = Command::ChipRead, .replyLength = &Engine::ChipImageLength,
     .limitFrom = &Engine::ChipImageTime,
     .takesReply = &Engine::TakeChipImage, .needsProgrammerPage = true,
     .onExpiry = &Engine::ChipReadStillComing, .programmerBusy = true},
    {.state = State::ChipWriteSetup, .sends = Command::ChipSetup, .parameters = &Engine::ChipSetupBytes,
     .takesReply = &Engine::LeadOnIfAcknowledged, .acknowledged = State::ChipWriteData,
     .programmerBusy = true, .transfer = Transfer::Kind::ChipWrite},
    {.state = State::ChipWriteData, .stopsTimer = true, .enters = &Engine::OpenChipWriteProgress,
     .sends = Command::ChipWrite,
     .takesReply = &Engine::TakeChipWriteReply, .needsProgrammerPage = true,
     .programmerBusy = true, .transfer = Transfer::Kind::ChipWrite, .progress = &Engine::ChipBytesWritten,
     .progressOpen = true},
    // Bytes that come in now are dropped; each one puts the hello off.
    {.state = State::HelloAgain, .enters = &Engine::StartQuietWait, .limit = LINE_QUIET_BEFORE_HELLO_AGAIN,
     .onExpiry = &Engine::HelloOnceQuiet},
    // Set by the close request alone, without entry actions.
    {.state = State::Closing, .takesReply = &Engine::PutOffClosing, .onExpiry = &Engine::EndWindow},
};

const CProtocolEngine::StateRow& CProtocolEngine::RowOf(State state) {
    static constexpr std::span<const StateRow> ROWS(STATE_TABLE);
    static_assert(
        [] {
            std::size_t row = 0;
            for (std::size_t code = 0; code < STATE_CODES; ++code) {
                if (!IS_STATE[code]) continue;
                if (row == ROWS.size() || static_cast<std::size_t>(ROWS[row].state) != code) return false;
                ++row;
            }
            return row == ROWS.size();
        }(),
        "STATE_TABLE has one row for each State, in the order of the state codes");
    // (The handlers named in a row cannot be checked here: with the undefined-behaviour sanitizer the
    // compiler no longer compares member function pointers in constant expressions.)
    static_assert(
        [] {
            for (const StateRow& row : ROWS) {
                if (row.acknowledged && !(row.sends && Describe(*row.sends).acknowledgement)) return false;
            }
            return true;
        }(),
        "an acknowledgement leads on only from a command that has one");
    // Row by state code. Only a cast makes a State of a code without a name; it takes the last row, which
    // does nothing on entry.
    static constexpr std::array<std::uint8_t, STATE_CODES> ROW_OF_CODE = [] {
        std::array<std::uint8_t, STATE_CODES> rows{};
        rows.fill(static_cast<std::uint8_t>(ROWS.size() - 1));
        for (std::size_t row = 0; row < ROWS.size(); ++row)
            rows[static_cast<std::size_t>(ROWS[row].state)] = static_cast<std::uint8_t>(row);
        return rows;
    }();
    return ROWS[ROW_OF_CODE[static_cast<std::size_t>(state)]];
}

CProtocolEngine::CProtocolEngine(const ProtocolHost& host)
    : m_timer(host.timer), m_link(host.link), m_view(host.view), m_pages(host.pages), m_pWindow(host.window) {}

// ---- entry points -------------------------------------------------------------------------------------

Measuring CProtocolEngine::GetMeasuring() const {
    if (!m_bLinkUp) return m_bLinkLost ? Measuring::Lost : Measuring::Stopped;
    return m_nState == State::Idle ? Measuring::Idle : Measuring::Running;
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
        m_bHelloSaidAgain = false;
        if (ExchangeInFlight()) {
            m_bHelloAfterExchange = true;
            return;
        }
        EnterState(State::Hello);
    });
}

void CProtocolEngine::OnDeviceLost(commlink::LinkLoss why) {
    Handle([this, why] {
        // Closing ends the window at its own time; a link already lost has nothing left to close.
        if (m_nState == State::Closing || !m_bLinkUp) return;
        LinkLost(why);
    });
}

bool CProtocolEngine::ExchangeInFlight() const { return RowOf(m_nState).sends && m_nExchange != 0; }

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
        if (RowOf(m_nState).progressOpen) m_view.ProgressClose();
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

bool CProtocolEngine::ProgrammerBusy() const { return m_nExchange != 0 && RowOf(m_nState).programmerBusy; }

std::optional<CProtocolEngine::Transfer> CProtocolEngine::RunningTransfer() const {
    const StateRow& row = RowOf(m_nState);
    if (m_nExchange == 0 || !row.transfer) return std::nullopt;
    const auto [done, total] = row.progress ? (this->*row.progress)() : std::pair{0, 0};
    return Transfer{*row.transfer, done, total, *row.transfer == Transfer::Kind::Upgrade ? m_nLine : 0};
}

std::pair<int, int> CProtocolEngine::ChipBytesWritten() const { return {m_nWritePos, m_nWriteLength}; }

std::pair<int, int> CProtocolEngine::FirmwareLinesSent() const { return {m_nLine - 1, m_nLineCount}; }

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
    const StateRow& row = RowOf(state);
    if (row.stopsTimer) StopTimer();
    if (row.enters) (this->*row.enters)();
    if (row.sends) {
        const std::optional<std::vector<std::uint8_t>> parameters =
            row.parameters ? (this->*row.parameters)() : std::vector<std::uint8_t>{};
        const std::uint16_t replyLength = row.replyLength ? (this->*row.replyLength)() : TableReplyLength(*row.sends);
        if (parameters) {
            SendCommand(*row.sends, *parameters, replyLength);
        } else {
            ExpectReply(0);
            StartCommandTime(*row.sends);
        }
    }
    if (row.limit) StartTimer(*row.limit);
    if (row.limitFrom) StartTimer((this->*row.limitFrom)());
}

void CProtocolEngine::SendCommand(Command command, std::span<const std::uint8_t> parameters,
                                  std::uint16_t replyLength) {
    const std::uint8_t code = Describe(command).code;
    if (parameters.empty()) {
        ExpectReply(replyLength);
        m_link.SendByte(code);
    } else {
        m_link.SendByte(code);
        for (std::uint8_t byte : parameters.first(parameters.size() - 1)) m_link.SendByte(byte);
        ExpectReply(replyLength);
        m_link.SendByte(parameters.back());
    }
    StartCommandTime(command);
}

void CProtocolEngine::StartCommandTime(Command command) {
    if (const std::optional<milliseconds> time = Describe(command).timeAllowed)
        StartTimer(*time);
    else
        StopTimer();
}

std::optional<std::vector<std::uint8_t>> CProtocolEngine::CounterSetupBytes() {
    const CounterSetUp setUp = CounterSetUpFor(m_pages.CounterPage());
    m_nCountGate = setUp.gateIndex;
    m_nCountInput = setUp.inputIndex;
    return std::vector<std::uint8_t>{*GateInputByte(setUp.gateIndex, setUp.inputIndex)};
}

std::optional<std::vector<std::uint8_t>> CProtocolEngine::SweepSetupBytes() {
    const ISweepPageData* page = m_pages.SweepPage();
    const std::array<std::uint8_t, SWEEP_PARAMETER_BYTES> bytes =
        page ? page->SweepParameterBytes() : std::array<std::uint8_t, SWEEP_PARAMETER_BYTES>{};
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The first sync byte stands as the command's code.
std::optional<std::vector<std::uint8_t>> CProtocolEngine::UpgradeSyncBytes() {
    return std::vector<std::uint8_t>(UPGRADE_SYNC.begin() + 1, UPGRADE_SYNC.end());
}

// The block and, after it, its length. A block too long for its length byte cannot be sent.
std::optional<std::vector<std::uint8_t>> CProtocolEngine::ChipSetupBytes() {
    std::optional<std::vector<std::uint8_t>> command = ChipSetupCommand(m_Block);
    if (command) command->erase(command->begin());
    return command;
}

std::uint16_t CProtocolEngine::ChipImageLength() {
    IProgrammerPageData* page = m_pages.ProgrammerPage();
    m_nReadLength = (page ? page->ChipBuffer().size() : 0) & 0xFFFF;
    return static_cast<std::uint16_t>(m_nReadLength);
}

milliseconds CProtocolEngine::ChipImageTime() { return ChipReadTimeAllowed(m_nReadLength, m_link.ByteTime()); }

void CProtocolEngine::OpenUpgradeProgress() {
    m_view.ProgressOpen();
    m_view.ProgressSetLimits(0, static_cast<int>(m_Image.size()));
    m_view.ProgressSetLabel("UPGRADE");
    m_nImagePos = 0;
    m_nLine = 1;
    m_nLineCount = CountFirmwareLines(m_Image);
}

void CProtocolEngine::OpenChipWriteProgress() {
    IProgrammerPageData* page = m_pages.ProgrammerPage();
    m_view.ProgressOpen();
    m_nWriteLength = page ? static_cast<int>(page->ChipBuffer().size()) : 0;
    m_view.ProgressSetLimits(0, m_nWriteLength);
    m_view.ProgressSetLabel("WRITE TO CHIP");
    m_nWritePos = 0;
}

void CProtocolEngine::ShowUpgradeFailed() {
    m_view.ProgressClose();
    StopTimer();
    m_view.ShowMessage(Format("Error Upgrade line %d", m_nLine));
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
    const StateRow& row = RowOf(m_nState);
    if (!row.takesReply) return;
    StopTimer();
    (this->*row.takesReply)(row, m_link.Reply());
}

namespace {

// Whether the reply is the one byte that the command table gives as the command's success.
bool Acknowledges(std::span<const std::uint8_t> reply, Command command) {
    return !reply.empty() && reply.front() == Describe(command).acknowledgement;
}

}  // namespace

void CProtocolEngine::LeadOnIfAcknowledged(const StateRow& row, std::span<const std::uint8_t> reply) {
    if (!Acknowledges(reply, *row.sends)) {
        // Most likely the rest of a reply that a program cut off, which is still coming: not yet a fault.
        EnterState(row.state == State::Hello && !m_bHelloSaidAgain ? State::HelloAgain : State::Failed);
    } else if (RowOf(*row.acknowledged).needsProgrammerPage && (m_nPage != PAGE_PROG || !m_pages.ProgrammerPage())) {
        // The page that asked has gone; the operation ends and the page shown takes over.
        ContinueWithPage();
    } else {
        EnterState(*row.acknowledged);
    }
}

void CProtocolEngine::TakeIdentification(const StateRow&, std::span<const std::uint8_t> reply) {
    m_view.ShowIdentification(IdentificationText(reply));
    ContinueWithPage();
}

void CProtocolEngine::TakeMeasurement(const StateRow& row, std::span<const std::uint8_t> reply) {
    if (m_nPage != row.measures || reply.size() < TableReplyLength(*row.sends)) {
        ContinueWithPage();
        return;
    }
    const std::function<void()> show = (this->*row.stores)(reply);
    // The next measurement begins before the page shows this one: the cycle of the page shown now. A host
    // that had what it wanted from this one (the command line's SCPI server) has left the page while it was
    // stored, and then none is begun for nobody.
    ContinueWithPage();
    if (show) show();
}

std::function<void()> CProtocolEngine::StoreCount(std::span<const std::uint8_t> reply) {
    ICounterPageData* page = m_pages.CounterPage();
    if (!page) return {};
    // With the gate and input of its set-up, taken before the next set-up reads the choices shown now.
    page->StoreCount(reply.first<COUNT_REPLY_BYTES>(), m_nCountGate, m_nCountInput);
    return [page] { page->ShowFrequency(); };
}

std::function<void()> CProtocolEngine::StoreSweepBlock(std::span<const std::uint8_t> reply) {
    ISweepPageData* page = m_pages.SweepPage();
    if (!page) return {};
    page->StoreBlock(reply.first(SWEEP_REPLY_BYTES));
    return [page] { page->DrawResponse(); };
}

void CProtocolEngine::TakeLoaderReply(const StateRow&, std::span<const std::uint8_t> reply) {
    const std::uint8_t first = reply.empty() ? 0 : reply.front();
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
}

void CProtocolEngine::TakeChipImage(const StateRow&, std::span<const std::uint8_t>) {
    if (m_nPage == PAGE_PROG) {
        StoreChipImage();
        EnterState(State::Idle);
    } else {
        ContinueWithPage();
    }
}

void CProtocolEngine::TakeChipWriteReply(const StateRow& row, std::span<const std::uint8_t> reply) {
    if (Acknowledges(reply, *row.sends)) {
        SendNextChunk();
        return;
    }
    m_view.ProgressClose();
    if (!reply.empty() && reply.front() == REPLY_DONE) {
        if (IProgrammerPageData* page = m_pages.ProgrammerPage()) page->OnVerify();
    }
    EnterState(State::Idle);
    StartTimer(CHIP_CHUNK_TIME_ALLOWED);
}

void CProtocolEngine::PutOffClosing(const StateRow&, std::span<const std::uint8_t>) { StartTimer(CLOSE_AFTER_REPLY); }

void CProtocolEngine::ContinueWithPage() {
    for (const StateRow& row : STATE_TABLE) {
        if (row.beginsCycleOf != PAGE_NONE && row.beginsCycleOf == m_nPage) {
            EnterState(row.state);
            return;
        }
    }
    EnterState(State::Idle);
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
    const StateRow& row = RowOf(m_nState);
    if (row.onExpiry && (this->*row.onExpiry)()) return;
    if (m_bHelloAfterExchange) {
        // The exchange that Connect interrupted has run out of time; the hello gets a limit of its own.
        EnterState(State::Hello);
        return;
    }
    LinkLost();
}

bool CProtocolEngine::EndWindow() {
    m_link.ClosePort();
    m_view.EndDialog();
    return true;
}

bool CProtocolEngine::HelloAgainOnce() {
    if (m_bHelloSaidAgain) return false;
    EnterState(State::HelloAgain);
    return true;
}

void CProtocolEngine::StartQuietWait() {
    m_bHelloSaidAgain = true;
    m_view.ShowHelloWaits();
    // Nothing is expected: the link drops what comes and notes when it came.
    ExpectReply(0);
    m_quietWaitLeft = ChipReadTimeAllowed(CHIP_IMAGE_MAX_BYTES, m_link.ByteTime());
}

bool CProtocolEngine::HelloOnceQuiet() {
    const milliseconds quiet = m_link.SinceLastReplyByte();
    if (quiet >= LINE_QUIET_BEFORE_HELLO_AGAIN) {
        EnterState(State::Hello);
        return true;
    }
    // A line that does not fall quiet within the longest reply is not an instrument finishing one.
    if (m_quietWaitLeft <= milliseconds{0}) {
        LinkLost(commlink::LinkLoss::WrongAnswer);
        return true;
    }
    const milliseconds wait = LINE_QUIET_BEFORE_HELLO_AGAIN - quiet;
    m_quietWaitLeft -= wait;
    StartTimer(wait);
    return true;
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
    if (m_pWindow) m_pWindow->EnableConfig(true);
    // After an upgrade the instrument restarts and is expected to fall silent: that is no fault to explain,
    // but the way on is.
    if (m_pWindow) {
        m_pWindow->SetStatusText(m_nState == State::UpgradeDone ? "No device\r\n\r\n" + std::string(UPGRADE_RESTART_TEXT)
                                                                 : "No device");
    }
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
