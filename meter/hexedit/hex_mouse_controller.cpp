#include "hexedit/hex_mouse_controller.h"

// Standard
#include <algorithm>

namespace hexedit {

namespace {

// Wheel delta of one notch.
constexpr int WHEEL_NOTCH = 120;

// Auto-scroll: slowest delay in timer ticks, and pixels beyond the text area per tick of delay less.
constexpr std::uint16_t SLOWEST_SCROLL_DELAY = 7;
constexpr int SCROLL_DELAY_PIXELS = 5;

constexpr CRect NO_RECT{-1, -1, -1, -1};

}  // namespace

void CHexMouseController::ButtonDown(CPoint p, int dragWidth, int dragHeight) {
    m_host.TakeFocus();
    if (!m_model.HasData()) return;
    const bool extend = m_host.IsShiftDown();
    // Taken before the caret moves: with Shift the selection runs from where it started, or else from the
    // caret before the click, to the clicked byte.
    if (extend) m_model.HoldAnchor();
    const SAddressHit hit = m_model.HitAt(p);
    m_model.SetCaret(hit.address, hit.highNibble);
    m_dragRect = {p.x - dragWidth / 2, p.y - dragHeight / 2, p.x + dragWidth / 2 + dragWidth % 2,
                  p.y + dragHeight / 2 + dragHeight % 2};
    if (extend) {
        m_model.SelectFromAnchor(m_model.CaretAddress());
        m_host.Invalidate();
    } else {
        // Both ends go, so that no half of an old selection is left behind; the old one disappears with the
        // repaint at the release.
        m_model.AnchorAtCaret();
    }
    m_host.CaptureMouse();
    m_mouseCaptured = true;
}

void CHexMouseController::PointerMove(CPoint p, bool leftButtonDown) {
    if (!m_model.HasData() || !leftButtonDown || m_model.DragAnchor() == NO_POSITION) return;
    if (m_dragRect.Contains(p.x, p.y)) return;  // still within the drag threshold
    m_dragRect = NO_RECT;
    const CRect& text = m_model.Layout().textRect;
    if (!text.Contains(p.x, p.y)) {
        // Beside the text area within its height the scrolling neither starts nor stops.
        if (p.y < text.top) {
            const int distance = text.top - p.y + 1;
            StartAutoScroll(p, -1, static_cast<std::uint16_t>(SLOWEST_SCROLL_DELAY -
                                                              std::min(distance / SCROLL_DELAY_PIXELS, 6)));
        } else if (p.y > text.bottom) {
            const int distance = p.y - text.bottom + 1;
            StartAutoScroll(p, +1, static_cast<std::uint16_t>(SLOWEST_SCROLL_DELAY -
                                                              std::min(distance / SCROLL_DELAY_PIXELS, 6)));
        }
        m_lastMousePoint = p;
    } else {
        StopAutoScroll();
    }
    DragTo(p);
}

void CHexMouseController::DragTo(CPoint p) {
    const SAddressHit hit = m_model.HitAt(p);
    m_model.SetCaret(hit.address, hit.highNibble);
    m_model.SelectFromAnchor(m_model.CaretAddress());
    m_host.Invalidate();
}

void CHexMouseController::StartAutoScroll(CPoint p, std::int32_t step, std::uint16_t delay) {
    if (!m_model.HasData()) return;
    m_lastMousePoint = p;
    m_scrollDelay = delay;
    m_scrollStep = step;
    if (m_autoScrollActive) return;  // the countdown in progress goes on
    m_autoScrollActive = true;
    m_scrollCountdown = delay;
    m_host.StartAutoScrollTimer();
}

void CHexMouseController::StopAutoScroll() {
    if (!m_autoScrollActive) return;
    m_autoScrollActive = false;
    m_host.StopAutoScrollTimer();
}

void CHexMouseController::AutoScrollTick() {
    if (!m_model.HasData() || !m_autoScrollActive) return;
    if (m_scrollCountdown > 0) {
        --m_scrollCountdown;
        return;
    }
    m_scrollCountdown = m_scrollDelay;
    m_model.ScrollRows(m_scrollStep, false);
    DragTo(m_lastMousePoint);
}

void CHexMouseController::ButtonUp() {
    if (m_mouseCaptured) {
        m_mouseCaptured = false;
        m_host.ReleaseMouse();
    }
    StopAutoScroll();
    m_host.Invalidate();
}

void CHexMouseController::DoubleClick(CPoint p) {
    m_host.TakeFocus();
    if (!m_model.HasData()) return;
    const SAddressHit hit = m_model.HitAt(p);
    m_model.SetCaret(hit.address, hit.highNibble);
    // The byte under the pointer alone; the anchor stays where the press before it put it.
    m_model.SetSelection(m_model.CaretAddress(), m_model.CaretAddress(), false, false);
    m_host.Invalidate();
}

void CHexMouseController::Wheel(int delta) {
    // Division truncates toward zero: less than a notch either way scrolls nothing.
    m_model.ScrollRows(-(delta / WHEEL_NOTCH), true);
}

void CHexMouseController::ContextMenuAt(CPoint p) {
    if (!m_model.HasData()) return;
    const std::uint32_t address = m_model.HitAt(p).address;
    if (m_model.HasSelection() && m_model.SelBegin() <= address && address <= m_model.SelEnd()) return;
    if (m_model.HasSelection()) m_model.SetSelection(NO_POSITION, NO_POSITION, false, true);
    m_model.SetCaret(address, true);
}

}  // namespace hexedit
