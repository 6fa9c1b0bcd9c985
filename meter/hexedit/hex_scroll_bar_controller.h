#pragma once

// The hex view's two scroll bars: what they show (rows for the vertical one, pixels for the horizontal
// one, each hidden when there is nothing to scroll) and what their arrows, troughs and thumbs ask for.

// Project
#include "hexedit/hex_edit_host.h"
#include "hexedit/hex_edit_model.h"

// Standard
#include <cstdint>

namespace hexedit {

// A scroll bar's request: back is up or left, forward down or right; Track carries the thumb's position.
enum class EScrollRequest { LineBack, LineForward, PageBack, PageForward, Track, Other };

class CHexScrollBarController {
public:
    CHexScrollBarController(CHexEditModel& model, IHexEditHost& host) : m_model(model), m_host(host) {}
    CHexScrollBarController(const CHexScrollBarController&) = delete;
    CHexScrollBarController& operator=(const CHexScrollBarController&) = delete;

    // Sets both bars from the layout and the scroll position.
    void Update();
    void VerticalScroll(EScrollRequest request, std::int64_t trackPosition);
    void HorizontalScroll(EScrollRequest request, std::int64_t trackPosition);

private:
    CHexEditModel& m_model;
    IHexEditHost& m_host;
};

}  // namespace hexedit
