#pragma once

// One session with the instrument, whichever program shows it: the link, the state machine, the programmer's
// request queue, and what the user has and sees for as long as the session lives: the counter, the sweep and
// the chip image. The main window owns one for the whole run; each of meter-cli's jobs, the SCPI device
// among them, owns one through its host. The owner provides only what it really has: the one timer, what it
// shows of the conversation, a window if it has one, and how events reach its thread.
//
// The state machine measures and fills only the views that say they are shown (Show): the main window names
// the data of the page on screen, so the counter is measured only while the FREQ page shows it; a job names
// the one it works with.

// Project
#include "link/connect_step.h"
#include "link/port_settings.h"
#include "programmer/chip_image.h"
#include "programmer/difference_list.h"
#include "session/chip_request_queue.h"
#include "session/counter_model.h"
#include "session/link_session.h"
#include "session/programmer_page_data.h"
#include "session/protocol_engine.h"
#include "session/protocol_host.h"
#include "session/sweep_model.h"
#include "settings/profile.h"

namespace session {

// What the owner provides beside the link's callbacks.
struct SessionHost {
    control::IProtocolTimer& timer;
    control::IProtocolView& view;
    // Null for an owner without a window.
    control::IWindowView* window = nullptr;
};

// The views shown, as the state machine sees each: the data it measures into, or null for none shown.
struct ShownViews {
    control::ICounterPageData* counter = nullptr;
    control::ISweepPageData* sweep = nullptr;
    control::IProgrammerPageData* programmer = nullptr;
};

class CInstrumentSession final : private control::IShownPages {
public:
    // `callbacks.afterEvent` is also told when a chip request is queued or handed on, so that whatever shows
    // whether a chip exchange runs looks again.
    CInstrumentSession(commlink::CPortSettings portSettings, settings::CProfile profile, commlink::ReceiveBy receiveBy,
                       SessionHost host, LinkCallbacks callbacks);
    CInstrumentSession(const CInstrumentSession&) = delete;
    CInstrumentSession& operator=(const CInstrumentSession&) = delete;
    ~CInstrumentSession() override = default;

    // The state machine's entry points (Connect, the timer, closing, the page code) and its state.
    [[nodiscard]] control::CProtocolEngine& Engine() { return m_engine; }
    [[nodiscard]] const control::CProtocolEngine& Engine() const { return m_engine; }
    // The port settings, the connect step, owner reading.
    [[nodiscard]] CLinkSession& Link() { return m_link; }
    [[nodiscard]] const CLinkSession& Link() const { return m_link; }
    // The programmer's requests, queued like a window's posted messages.
    [[nodiscard]] CChipRequestQueue& Requests() { return m_requests; }

    [[nodiscard]] CCounterModel& Counter() { return m_counter; }
    [[nodiscard]] const CCounterModel& Counter() const { return m_counter; }
    [[nodiscard]] CSweepModel& Sweep() { return m_sweep; }
    [[nodiscard]] programmer::CChipImage& ChipImage() { return m_chipImage; }
    [[nodiscard]] const programmer::CChipImage& ChipImage() const { return m_chipImage; }
    // Where the chip differed from the image at the last compare or verify, kept with the image.
    [[nodiscard]] programmer::CDifferenceList& Differences() { return m_differences; }
    // The chip image as the state machine sees it where no programmer page answers for it.
    [[nodiscard]] CProgrammerPageData& Programmer() { return m_programmer; }

    // The views shown from now on; replaces what was shown before.
    void Show(ShownViews views) { m_shown = views; }
    [[nodiscard]] const ShownViews& Shown() const { return m_shown; }

private:
    // control::IShownPages
    [[nodiscard]] control::ICounterPageData* CounterPage() override { return m_shown.counter; }
    [[nodiscard]] control::ISweepPageData* SweepPage() override { return m_shown.sweep; }
    [[nodiscard]] control::IProgrammerPageData* ProgrammerPage() override { return m_shown.programmer; }

    // The models first: they outlive the link, whose receive thread ends as it goes.
    CCounterModel m_counter;
    CSweepModel m_sweep;
    programmer::CChipImage m_chipImage;
    programmer::CDifferenceList m_differences;
    CProgrammerPageData m_programmer{m_chipImage};
    ShownViews m_shown;
    CLinkSession m_link;
    control::CProtocolEngine m_engine;
    CChipRequestQueue m_requests;
};

}  // namespace session
