#pragma once

// The pages that the main window's page buttons show. Each entry names its page code and button and makes
// the page; the page made gives the state machine its view of the page, through adapters, so that the pages
// know nothing of the state machine.

// Project
#include "session/meter_codes.h"
#include "session/protocol_host.h"
#include "settings/profile.h"

// Standard
#include <array>
#include <memory>

class QWidget;

namespace session {
class CInstrumentSession;
}

namespace control {

// The page buttons of the main window.
inline constexpr int ID_AFM = 1003;
inline constexpr int ID_FREQ = 1004;
inline constexpr int ID_PROG = 1005;

class CShownPage {
public:
    virtual ~CShownPage() = default;
    CShownPage(const CShownPage&) = delete;
    CShownPage& operator=(const CShownPage&) = delete;

    [[nodiscard]] virtual QWidget* Widget() = 0;
    // Writes the page's settings back; the main window calls it before the page goes away.
    virtual void SaveSettings() {}
    // Whether the page is being measured; a page that shows readings marks those that are not live.
    virtual void ShowMeasuring(Measuring /*measuring*/) {}
    [[nodiscard]] virtual ICounterPageData* CounterData() { return nullptr; }
    [[nodiscard]] virtual ISweepPageData* SweepData() { return nullptr; }
    [[nodiscard]] virtual IProgrammerPageData* ProgrammerData() { return nullptr; }
    // Whether a chip exchange runs; only the programmer page cares.
    virtual void ShowChipExchange(bool /*running*/) {}

protected:
    CShownPage() = default;
};

// What a page is made with: the settings file, its parent window, and the instrument session, which outlives
// every page: its models (the chip image, the sweep's words, latest sweep and analysis, the counter's
// choices, readings, statistics and log) and where the programmer page sends its chip and firmware requests.
struct PageContext {
    const settings::CProfile& profile;
    QWidget* parent;
    session::CInstrumentSession& session;
};

struct PageEntry {
    MeterPage page;
    int buttonId;
    // Makes the page as a child of the context's parent; the page's widget goes away with the returned
    // object.
    std::unique_ptr<CShownPage> (*create)(const PageContext& context);
};

extern const std::array<PageEntry, 3> PAGES;

}  // namespace control
