#pragma once

// The conversation with the instrument: one state machine on the window thread. Every exchange is
// bounded by the one timer; a missing or wrong reply drops the link. It touches the outside world only
// through IProtocolHost, so every path runs in tests on a virtual clock.

#include "control/meter_codes.h"
#include "control/protocol_host.h"

#include <cstdint>
#include <span>
#include <vector>

namespace control {

class CProtocolEngine {
public:
    explicit CProtocolEngine(IProtocolHost& host);
    CProtocolEngine(const CProtocolEngine&) = delete;
    CProtocolEngine& operator=(const CProtocolEngine&) = delete;

    [[nodiscard]] State GetState() const { return m_nState; }
    [[nodiscard]] MeterPage GetPage() const { return m_nPage; }
    [[nodiscard]] int GetLine() const { return m_nLine; }

    // Page selection changes only the page code; the next reply of a cycle picks it up.
    void SetPage(MeterPage page) { m_nPage = page; }

    void OnConnect();
    void OnCommResponse();
    void OnTimer();
    // The close request of the main window: the window ends at the next timer expiry.
    void OnCloseRequest();

    // Requests of the programmer page; obeyed in every state, replacing any exchange in progress. The
    // bytes are copied, so the page may go away while the operation runs.
    void OnChipRead(std::span<const std::uint8_t> block);
    void OnChipWrite(std::span<const std::uint8_t> block);
    void OnFwUpgrade(std::span<const std::uint8_t> image);

    void EnterState(State state);

private:
    enum class Event : std::uint8_t { CommResponse, Timer };

    void HandleCommResponse();
    void HandleTimer();
    void LinkLost();
    void SendChipSetup();
    void SendNextLine();
    void SendNextChunk();
    // Continues the measuring cycle of the page shown, or ends in Idle.
    void ContinueWithPage();
    void StoreChipImage();
    void StartTimer(int milliseconds);
    void StopTimer();
    // Moves the progress bar. Events that arrive while the progress window lets the window thread run
    // are held and handled after the handler in progress has finished.
    void SetProgressPosition(int position);
    void Dispatch(Event event);
    void RunHeldEvents();

    IProtocolHost& m_host;
    State m_nState = State::Idle;
    MeterPage m_nPage = PAGE_NONE;
    std::vector<std::uint8_t> m_Block;
    std::vector<std::uint8_t> m_Image;
    int m_nImagePos = 0;
    int m_nLine = 0;
    int m_nWritePos = 0;

    int m_nProgressDepth = 0;
    unsigned m_nTimerGeneration = 0;
    struct HeldEvent {
        Event event;
        unsigned timerGeneration;
    };
    std::vector<HeldEvent> m_HeldEvents;
};

}  // namespace control
