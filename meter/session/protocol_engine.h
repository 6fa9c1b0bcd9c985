#pragma once

// The conversation with the instrument: one state machine on the window thread. Every exchange is
// bounded by the one timer; a missing or wrong reply drops the link. It touches the outside world only
// through the parts of its ProtocolHost, so every path runs in tests on a virtual clock.

// Project
#include "session/meter_codes.h"
#include "session/protocol_host.h"
#include "protocol/protocol.h"

// Standard
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace control {

// What the state machine shows when the loader has taken the whole firmware file.
inline constexpr std::string_view UPGRADE_COMPLETED_TEXT = "Upgrade completed";
// What the status says under "No device" once the upgrade has completed: the silence is the restart.
inline constexpr std::string_view UPGRADE_RESTART_TEXT =
    "The device restarts with its new firmware. Press Connect to take it up again.";

// How quiet the line must be before a hello that failed goes again. The instrument forgets a command left
// half sent (a chip write or an upgrade cut off) after a second without a byte; a reply cut off (a chip
// read) has ended once the line is quiet.
inline constexpr std::chrono::milliseconds LINE_QUIET_BEFORE_HELLO_AGAIN{1200};

class CProtocolEngine {
public:
    explicit CProtocolEngine(const ProtocolHost& host);
    CProtocolEngine(const CProtocolEngine&) = delete;
    CProtocolEngine& operator=(const CProtocolEngine&) = delete;

    [[nodiscard]] State GetState() const { return m_nState; }
    [[nodiscard]] MeterPage GetPage() const { return m_nPage; }
    [[nodiscard]] int GetLine() const { return m_nLine; }

    // Page selection changes only the page code; the next reply of a cycle picks it up.
    void SetPage(MeterPage page) { m_nPage = page; }
    // Whether a page shown now would be measured: Running from Connect while a cycle runs or is about to
    // start, Idle while the link is up and idle, Stopped before the first Connect, Lost once the link is lost.
    [[nodiscard]] Measuring GetMeasuring() const;

    // Connect. While an exchange is in flight the hello waits until its reply has come or its time has run
    // out: a reply byte still on its way would otherwise be taken as the hello's acknowledgement. A hello
    // that goes unanswered or is answered wrongly is said once more when the line has been quiet for
    // LINE_QUIET_BEFORE_HELLO_AGAIN: an instrument that a program cut off in the middle of an exchange
    // (Ctrl+C, a kill, a window closed) is still sending the rest of a reply or waiting for the rest of a
    // command, and is ready by then.
    void OnConnect();
    // The device has gone (a USB adapter pulled): the link is lost at once, whatever the state. `why` says
    // whether the session waits for the device to come back.
    void OnDeviceLost(commlink::LinkLoss why = commlink::LinkLoss::DeviceGone);
    // The reply of exchange `exchange` is complete. A notice for an exchange that a newer one has replaced
    // (Connect pressed again while a reply was on its way) is dropped.
    void OnCommResponse(std::uint32_t exchange);
    void OnTimer();
    // The close request of the main window: the window ends at the next timer expiry.
    void OnCloseRequest();

    // Requests of the programmer page; they replace any exchange in progress except one of the
    // programmer's own: a second click on READ while the chip is still sending would put a command into
    // the middle of its data and lose the link, so a request made while a chip exchange or an upgrade
    // request runs is dropped. The bytes are copied, so the page may go away while the operation runs.
    void OnChipRead(std::span<const std::uint8_t> block);
    void OnChipWrite(std::span<const std::uint8_t> block);
    void OnFwUpgrade(std::span<const std::uint8_t> image);
    // A chip exchange or an upgrade request is waiting for the instrument. Not once the link is lost: then
    // nothing will answer it.
    [[nodiscard]] bool ProgrammerBusy() const;

    // A transfer that closing the window now would leave half done: a chip write (bytes of the image sent)
    // or a firmware upgrade (lines of the file sent, of those that hold more than blanks).
    struct Transfer {
        enum class Kind { ChipWrite, Upgrade } kind;
        int done;
        int total;
        // An upgrade's line as its progress window numbers it: one ahead of the lines sent.
        int shownLine = 0;
    };
    [[nodiscard]] std::optional<Transfer> RunningTransfer() const;
    // A reply is awaited for the exchange in flight.
    [[nodiscard]] bool ExchangeInFlight() const;

    void EnterState(State state);

private:
    // The state table (in the source file): one row per state, in the order of the state codes, saying
    // what the state sends on entry, what its reply is and where it leads. A new state is a row there,
    // with a handler below only where it does something no other state does.
    struct StateRow;
    static const StateRow STATE_TABLE[];
    [[nodiscard]] static const StateRow& RowOf(State state);

    // Runs one event, or holds it when another is still being handled (a page request made from a page
    // call, or an event that arrives while the progress window lets the window thread run); held events
    // follow in order once the handler in progress has returned.
    void Handle(std::function<void()> event);

    void HandleCommResponse();
    // Bytes of the firmware image other than line ends and blanks have not gone out yet.
    [[nodiscard]] bool ImageLeftToSend() const;
    void HandleTimer();
    // `why` when it is known better than by the state: the device itself went away.
    void LinkLost(std::optional<commlink::LinkLoss> why = std::nullopt);
    // Tells the window when GetMeasuring has changed.
    void ShowMeasuringIfChanged();
    // Sends the command code and its parameters, one byte at a time, with the reply set up before the last
    // byte; then bounds the exchange with the command's time allowed, or runs no timer where it has none.
    void SendCommand(protocol::Command command, std::span<const std::uint8_t> parameters, std::uint16_t replyLength);
    void StartCommandTime(protocol::Command command);
    void ExpectReply(std::uint16_t length);
    // Continues the measuring cycle of the page shown, or ends in Idle.
    void ContinueWithPage();
    void StartTimer(std::chrono::milliseconds time);
    void StopTimer();

    // ---- what the rows of the state table name
    // On entry, before the command goes out.
    void OpenUpgradeProgress();
    void OpenChipWriteProgress();
    void ShowUpgradeFailed();
    // The bytes after a command's code; nullopt where they cannot be sent.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> CounterSetupBytes();
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> SweepSetupBytes();
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> UpgradeSyncBytes();
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> ChipSetupBytes();
    // The chip read: its reply is as long as the chip, and its time limit grows with that length.
    [[nodiscard]] std::uint16_t ChipImageLength();
    [[nodiscard]] std::chrono::milliseconds ChipImageTime();
    // Replies.
    void LeadOnIfAcknowledged(const StateRow& row, std::span<const std::uint8_t> reply);
    void TakeIdentification(const StateRow& row, std::span<const std::uint8_t> reply);
    void TakeMeasurement(const StateRow& row, std::span<const std::uint8_t> reply);
    void TakeLoaderReply(const StateRow& row, std::span<const std::uint8_t> reply);
    void TakeChipImage(const StateRow& row, std::span<const std::uint8_t> reply);
    void TakeChipWriteReply(const StateRow& row, std::span<const std::uint8_t> reply);
    void PutOffClosing(const StateRow& row, std::span<const std::uint8_t> reply);
    // A measurement stored into the page shown; what shows it once the next one has begun (empty for none).
    [[nodiscard]] std::function<void()> StoreCount(std::span<const std::uint8_t> reply);
    [[nodiscard]] std::function<void()> StoreSweepBlock(std::span<const std::uint8_t> reply);
    void StoreChipImage();
    void SendNextLine();
    void SendNextChunk();
    // When the timer runs out: true when the state has dealt with it and the link is not lost.
    // A chip read that is still receiving gets its time again from its latest byte.
    [[nodiscard]] bool ChipReadStillComing();
    [[nodiscard]] bool EndWindow();
    // A hello that has run out of time goes again once, after the line has been quiet.
    [[nodiscard]] bool HelloAgainOnce();
    // The line is quiet: the hello goes again; until then the wait goes on, as long as the longest reply.
    [[nodiscard]] bool HelloOnceQuiet();
    void StartQuietWait();
    // How far a transfer has come: what of its total has gone out.
    [[nodiscard]] std::pair<int, int> ChipBytesWritten() const;
    [[nodiscard]] std::pair<int, int> FirmwareLinesSent() const;

    IProtocolTimer& m_timer;
    IProtocolLink& m_link;
    IProtocolView& m_view;
    IShownPages& m_pages;
    // Null for a host without a window.
    IWindowView* m_pWindow;
    State m_nState = State::Idle;
    MeterPage m_nPage = PAGE_NONE;
    std::vector<std::uint8_t> m_Block;
    std::vector<std::uint8_t> m_Image;
    int m_nImagePos = 0;
    int m_nLine = 0;
    int m_nWritePos = 0;
    // Bytes the chip write sends in all, and lines the firmware file has.
    int m_nWriteLength = 0;
    int m_nLineCount = 0;
    // The length of the chip image being read.
    std::size_t m_nReadLength = 0;
    // The exchange whose reply the state waits for; 0, which no exchange is numbered, once the link is lost.
    std::uint32_t m_nExchange = 0;
    // The gate and input that the last counter set-up sent: the count that follows was measured with them.
    std::uint8_t m_nCountGate = 0;
    std::uint8_t m_nCountInput = 0;
    // Connect was pressed while an exchange was in flight: the hello follows its end.
    bool m_bHelloAfterExchange = false;
    // The hello of this Connect has been said again: a second failure loses the link.
    bool m_bHelloSaidAgain = false;
    // What is left of the wait for a quiet line.
    std::chrono::milliseconds m_quietWaitLeft{0};
    bool m_bLinkUp = false;
    bool m_bLinkLost = false;
    Measuring m_nMeasuringShown = Measuring::Stopped;

    bool m_bHandling = false;
    std::deque<std::function<void()>> m_HeldEvents;
};

}  // namespace control
