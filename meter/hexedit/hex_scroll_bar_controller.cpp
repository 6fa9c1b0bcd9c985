/*
 * Carries scroll state from the model to the host's scroll bars and scroll requests back to the
 * model. Update describes both bars to the host from the layout and the current position. The two
 * scroll handlers turn a request into a relative or absolute move on the model and do not call
 * Update themselves.
 */
#include "hexedit/hex_scroll_bar_controller.h"

// Standard
#include <algorithm>

namespace hexedit {

void CHexScrollBarController::Update() {
    const CHexLayout& layout = m_model.Layout();
    SScrollBar vertical;
    // With no row to scroll to, the bar keeps its default state. Otherwise a top row past the
    // maximum is shown at the maximum.
    if (layout.maxTopRow > 0)
        vertical = {true, layout.maxTopRow, layout.fullRows, std::min(m_model.TopRow(), layout.maxTopRow)};
    SScrollBar horizontal;
    if (layout.maxHOffset > 0) {
        horizontal = {true, layout.maxHOffset, static_cast<std::uint32_t>(layout.textRect.Width()),
                      std::min(m_model.HOffset(), layout.maxHOffset)};
    }
    m_host.SetScrollBars(vertical, horizontal);
}

void CHexScrollBarController::VerticalScroll(EScrollRequest request, std::int64_t trackPosition) {
    if (!m_model.HasData()) return;
    // Signed and 64 bits wide so that -page is a true negative: negating an unsigned 32-bit 10
    // would give 4294967286.
    const std::int64_t page = m_model.Layout().fullRows;
    switch (request) {
    case EScrollRequest::LineBack: m_model.ScrollRows(-1, true); break;
    case EScrollRequest::LineForward: m_model.ScrollRows(+1, true); break;
    case EScrollRequest::PageBack: m_model.ScrollRows(-page, true); break;
    case EScrollRequest::PageForward: m_model.ScrollRows(page, true); break;
    // The thumb position is signed, so it is cut to the offset range before it becomes unsigned.
    case EScrollRequest::Track: m_model.SetTopRow(ClampToPosition(trackPosition), true); break;
    case EScrollRequest::Other: break;
    }
}

void CHexScrollBarController::HorizontalScroll(EScrollRequest request, std::int64_t trackPosition) {
    if (!m_model.HasData()) return;
    const CHexLayout& layout = m_model.Layout();
    const std::int64_t page = layout.textRect.Width();
    switch (request) {
    case EScrollRequest::LineBack: m_model.ScrollPixels(-layout.charWidth, true); break;
    case EScrollRequest::LineForward: m_model.ScrollPixels(layout.charWidth, true); break;
    case EScrollRequest::PageBack: m_model.ScrollPixels(-page, true); break;
    case EScrollRequest::PageForward: m_model.ScrollPixels(page, true); break;
    case EScrollRequest::Track: m_model.SetHorizontalOffset(ClampToPosition(trackPosition), true); break;
    case EScrollRequest::Other: break;
    }
}

}  // namespace hexedit
