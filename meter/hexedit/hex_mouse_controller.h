#pragma once

// What the mouse does to the hex view: a press puts the caret under the pointer (with Shift it also selects
// from the selection's anchor to there), a drag past the threshold selects, a drag above or below the text
// scrolls on its own at a speed set by the distance, a double click selects one byte, the wheel scrolls rows,
// and a context menu moves the caret unless it was asked inside the selection.

// Project
#include "hexedit/hex_edit_host.h"
#include "hexedit/hex_edit_model.h"
#include "hexedit/hex_layout.h"

// Standard
#include <cstdint>

namespace hexedit {

class CHexMouseController {
public:
    CHexMouseController(CHexEditModel& model, IHexEditHost& host) : m_model(model), m_host(host) {}
    CHexMouseController(const CHexMouseController&) = delete;
    CHexMouseController& operator=(const CHexMouseController&) = delete;

    // dragWidth and dragHeight: how far the pointer must move before a press becomes a drag.
    void ButtonDown(CPoint p, int dragWidth, int dragHeight);
    void PointerMove(CPoint p, bool leftButtonDown);
    void ButtonUp();
    void DoubleClick(CPoint p);
    void AutoScrollTick();
    void Wheel(int delta);
    // A context menu asked for with the mouse at client point p: the caret goes to the byte there, and the
    // selection stays only when that byte is inside it.
    void ContextMenuAt(CPoint p);

    [[nodiscard]] bool AutoScrollActive() const { return m_autoScrollActive; }
    [[nodiscard]] std::int32_t ScrollStep() const { return m_scrollStep; }
    [[nodiscard]] std::uint16_t ScrollDelay() const { return m_scrollDelay; }

private:
    void DragTo(CPoint p);
    void StartAutoScroll(CPoint p, std::int32_t step, std::uint16_t delay);
    void StopAutoScroll();

    CHexEditModel& m_model;
    IHexEditHost& m_host;

    CRect m_dragRect;
    CPoint m_lastMousePoint;
    bool m_mouseCaptured = false;
    std::int32_t m_scrollStep = 0;
    std::uint16_t m_scrollDelay = 0;
    std::uint16_t m_scrollCountdown = 0;
    bool m_autoScrollActive = false;
};

}  // namespace hexedit
