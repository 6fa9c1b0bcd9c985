#include "hexedit/hex_edit_base.h"

// Standard
#include <algorithm>
#include <limits>
#include <utility>

namespace hexedit {

namespace {

// Caret moves that reach past either end of any buffer.
constexpr std::int64_t TO_END = 0x7FFFFFF;
constexpr std::int64_t TO_START = -0x8000000;

// Wheel delta of one notch.
constexpr int WHEEL_NOTCH = 120;

// Auto-scroll: slowest delay in timer ticks, and pixels beyond the text area per tick of delay less.
constexpr std::uint16_t SLOWEST_SCROLL_DELAY = 7;
constexpr int SCROLL_DELAY_PIXELS = 5;

constexpr CRect NO_RECT{-1, -1, -1, -1};

std::uint32_t ClampToPosition(std::int64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

void CHexEditBase::SetData(const std::uint8_t* bytes, std::uint32_t count, bool redraw) {
    m_dragAnchor = m_dragEnd = m_selBegin = m_selEnd = NO_POSITION;
    if (bytes != nullptr && count > 0) {
        m_data.assign(bytes, bytes + count);
    } else {
        m_data.clear();
    }
    m_needsLayout = true;
    if (redraw) m_host.Invalidate();
    SetCaret(0, true);
    // With data the caret has laid the view out; an empty view is laid out now so that its scroll bars go.
    if (m_needsLayout) RecalcLayout();
}

void CHexEditBase::SetBytesPerRow(std::uint32_t count, bool autoFit, bool redraw) {
    if (autoFit == m_settings.autoBytesPerRow && count == m_settings.bytesPerRowSetting) return;
    m_settings.bytesPerRowSetting = count;
    m_settings.autoBytesPerRow = autoFit;
    SettingChanged(redraw);
}

void CHexEditBase::SetShowAddress(bool show, bool redraw) {
    if (show == m_settings.showAddress) return;
    m_settings.showAddress = show;
    SettingChanged(redraw);
}

void CHexEditBase::SetShowAscii(bool show, bool redraw) {
    if (show == m_settings.showAscii) return;
    m_settings.showAscii = show;
    SettingChanged(redraw);
}

void CHexEditBase::SetAddressDigits(std::uint8_t digits, bool redraw) {
    m_settings.addressDigits = digits;
    SettingChanged(redraw);
}

void CHexEditBase::SettingChanged(bool redraw) {
    m_needsLayout = true;
    SetCaret(m_caretAddress, m_caretHighNibble);  // lays out again and moves the caret with its digit
    if (redraw) m_host.Invalidate();
}

void CHexEditBase::SetReadOnly(bool readOnly, bool redraw) {
    m_readOnly = readOnly;
    if (redraw) m_host.Invalidate();
}

void CHexEditBase::SetSelection(std::uint32_t begin, std::uint32_t end, bool makeVisible, bool redraw) {
    if (end >= Length() && end != NO_POSITION) end = Length() - 1;
    if (begin >= Length() && begin != NO_POSITION) begin = Length() - 1;
    // Every reader takes selBegin for the lower end: a copy of ends stored the wrong way round computed a
    // negative length. With one end missing there is no selection, and -1 must stay where it is.
    if (begin != NO_POSITION && end != NO_POSITION && begin > end) std::swap(begin, end);
    if (end == m_selEnd && begin == m_selBegin) return;
    m_selBegin = begin;
    m_selEnd = end;
    if (makeVisible && begin != NO_POSITION && end != NO_POSITION) MakeVisible(begin, end, false);
    if (redraw) m_host.Invalidate();
}

bool CHexEditBase::HasSelection() const {
    return m_selBegin != NO_POSITION && m_selEnd != NO_POSITION;
}

void CHexEditBase::MakeVisible(std::uint32_t begin, std::uint32_t end, bool redraw) {
    const std::uint64_t bpr = m_layout.bytesPerRow == 0 ? 1 : m_layout.bytesPerRow;
    const std::uint64_t first = m_topRow * bpr;
    const std::uint64_t page = m_layout.fullRows * bpr;
    // The row holding end goes onto the last full row; the first byte of the row below the full rows still
    // counts as in view.
    const auto endOnLastRow = [&] { return ClampToPosition(static_cast<std::int64_t>((end + bpr - page) / bpr)); };
    if (!(begin <= first && end >= first + page)) {
        if (std::uint64_t{end} - begin > page) {
            if (first < begin) {
                SetTopRow(static_cast<std::uint32_t>(begin / bpr), false);
            } else if (end < first + page) {
                SetTopRow(endOnLastRow(), false);
            }
        } else if (begin < first) {
            SetTopRow(static_cast<std::uint32_t>(begin / bpr), false);
        } else if (end > first + page) {
            SetTopRow(endOnLastRow(), false);
        }
    }

    const CRect& text = m_layout.textRect;
    const std::int64_t hexLeft = std::int64_t{text.left} + m_layout.hexX - m_hOffset;
    std::int64_t x1 = hexLeft + std::int64_t{3} * m_layout.charWidth * static_cast<std::int64_t>(begin % bpr);
    std::int64_t x2 = hexLeft + std::int64_t{m_layout.charWidth} * (3 * static_cast<std::int64_t>(end % bpr) + 2);
    if (x1 > x2) std::swap(x1, x2);
    if (x1 > text.left && x2 >= text.right) {
        SetHorizontalOffset(ClampToPosition(m_hOffset + x2 - text.right + text.left), false);
    } else if (x1 < text.left && x2 < text.right) {
        SetHorizontalOffset(ClampToPosition(m_hOffset + x1 - text.left), false);
    }
    if (redraw) m_host.Invalidate();
}

void CHexEditBase::SetTopRow(std::uint32_t row, bool redraw) {
    row = std::min(row, m_layout.maxTopRow);
    m_host.SetVerticalPosition(row);
    const bool changed = row != m_topRow;
    m_topRow = row;
    SetCaret(m_caretAddress, m_caretHighNibble);
    if (changed && redraw) m_host.Invalidate();
}

void CHexEditBase::SetHorizontalOffset(std::uint32_t pixels, bool redraw) {
    pixels = std::min(pixels, m_layout.maxHOffset);
    m_host.SetHorizontalPosition(pixels);
    const bool changed = pixels != m_hOffset;
    m_hOffset = pixels;
    if (changed && redraw) {
        m_host.Invalidate();
        SetCaret(m_caretAddress, m_caretHighNibble);
    }
}

void CHexEditBase::ScrollRows(std::int64_t delta, bool redraw) {
    SetTopRow(ClampToPosition(m_topRow + delta), redraw);
}

void CHexEditBase::ScrollPixels(std::int64_t delta, bool redraw) {
    SetHorizontalOffset(ClampToPosition(m_hOffset + delta), redraw);
}

void CHexEditBase::SetCaret(std::uint32_t address, bool highNibble) {
    m_caretAddress = address;
    m_caretHighNibble = highNibble;
    std::optional<CRect> block;
    if (HasData()) {
        if (m_needsLayout) RecalcLayout();
        if (m_host.HasFocus()) block = m_layout.CaretBlock(address, highNibble, m_topRow, m_hOffset);
    }
    if (block) {
        m_caretCreated = true;
        m_host.PlaceCaret(*block);
    } else {
        // An emptied view shows no caret either.
        m_caretCreated = false;
        m_host.RemoveCaret();
    }
}

void CHexEditBase::MoveCaret(std::int64_t delta, bool highNibble) {
    const bool shift = m_host.IsShiftDown();
    if (!HasData()) return;
    std::int64_t pos = m_caretAddress;
    if (!shift) m_dragAnchor = m_selBegin = m_dragEnd = m_selEnd = NO_POSITION;
    if (delta > 0) {
        pos += delta;
        if (pos >= Length()) {
            pos = Length() - 1;
            highNibble = false;
        }
    } else if (delta < 0) {
        if (-delta > pos) {
            pos = 0;
            highNibble = true;
        } else {
            pos += delta;
        }
    }
    const auto address = static_cast<std::uint32_t>(pos);
    if (shift && m_dragAnchor != NO_POSITION) SelectFromAnchor(address);
    MakeVisible(address, address, true);
    SetCaret(address, highNibble);
}

void CHexEditBase::SelectFromAnchor(std::uint32_t end) {
    m_dragEnd = end;
    m_selBegin = std::min(m_dragAnchor, end);
    m_selEnd = std::max(m_dragAnchor, end);
}

bool CHexEditBase::InputHexDigit(char16_t ch) {
    // SetCaret takes any address; a caret off the buffer has no byte to type into.
    if (ch > 0xFF || !HasData() || m_readOnly || m_caretAddress >= Length()) return false;
    const char16_t lower = ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
    std::uint8_t value = 0;
    if (lower >= u'0' && lower <= u'9') {
        value = static_cast<std::uint8_t>(lower - u'0');
    } else if (lower >= u'a' && lower <= u'f') {
        value = static_cast<std::uint8_t>(lower - u'a' + 10);
    } else {
        return false;
    }
    std::uint8_t& byte = m_data[m_caretAddress];
    if (m_caretHighNibble) {
        byte = static_cast<std::uint8_t>((byte & 0x0F) | (value << 4));
        MoveCaret(0, false);
    } else {
        byte = static_cast<std::uint8_t>((byte & 0xF0) | value);
        MoveCaret(+1, true);
    }
    m_host.Invalidate();
    m_host.NotifyChanged();
    return true;
}

void CHexEditBase::SelectAll() {
    if (HasData()) SetSelection(0, Length() - 1, false, true);
}

void CHexEditBase::GoToAddress(std::uint32_t address) {
    if (address >= Length()) return;
    // As a caret move without Shift: a later Shift+key selects from here.
    m_dragAnchor = m_dragEnd = m_selBegin = m_selEnd = NO_POSITION;
    MakeVisible(address, address, true);
    SetCaret(address, true);
}

void CHexEditBase::SelectFound(std::uint32_t begin, std::uint32_t end) {
    if (begin > end || end >= Length()) return;
    m_dragAnchor = m_dragEnd = NO_POSITION;
    m_selBegin = begin;
    m_selEnd = end;
    // Also when the match is the one already selected: the user may have scrolled away from it.
    MakeVisible(begin, end, true);
    SetCaret(begin, true);
}

std::optional<SClipboardBlocks> CHexEditBase::CopyBlocks() const {
    if (!HasSelection()) return std::nullopt;
    const auto bytes = Data().subspan(m_selBegin, std::size_t{m_selEnd} - m_selBegin + 1);
    return SClipboardBlocks{BinaryBlock(bytes), CopyText(bytes, m_selBegin, m_layout.bytesPerRow)};
}

bool CHexEditBase::PasteBlock(std::span<const std::uint8_t> block) {
    if (m_readOnly || !HasData()) return false;
    const auto bytes = BinaryBlockBytes(block);
    const std::uint32_t start = HasSelection() ? m_selBegin : m_caretAddress;
    if (start >= Length()) return false;
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), Length() - start));
    if (count == 0) return false;
    std::copy_n(bytes.begin(), count, m_data.begin() + start);
    SetSelection(start, start + count - 1, true, false);
    SetCaret(start + count - 1, false);
    m_host.Invalidate();
    m_host.NotifyChanged();
    return true;
}

void CHexEditBase::RecalcLayout() {
    m_needsLayout = false;
    m_layout.RecalcLayout(m_cellWidth, m_cellHeight, m_clientWidth, m_clientHeight, m_settings, Length());
    m_topRow = std::min(m_topRow, m_layout.maxTopRow);
    m_hOffset = std::min(m_hOffset, m_layout.maxHOffset);
    m_host.PostScrollBarUpdate();
}

void CHexEditBase::SetCellSize(int charWidth, int charHeight) {
    m_cellWidth = charWidth;
    m_cellHeight = charHeight;
    m_needsLayout = true;
}

void CHexEditBase::Resize(int clientWidth, int clientHeight) {
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    RecalcLayout();
    SetCaret(m_caretAddress, m_caretHighNibble);
    UpdateScrollBars();
}

void CHexEditBase::UpdateScrollBars() {
    SScrollBar vertical;
    if (m_layout.maxTopRow > 0)
        vertical = {true, m_layout.maxTopRow, m_layout.fullRows, std::min(m_topRow, m_layout.maxTopRow)};
    SScrollBar horizontal;
    if (m_layout.maxHOffset > 0) {
        horizontal = {true, m_layout.maxHOffset, static_cast<std::uint32_t>(m_layout.textRect.Width()),
                      std::min(m_hOffset, m_layout.maxHOffset)};
    }
    m_host.SetScrollBars(vertical, horizontal);
}

void CHexEditBase::KeyDown(EKey key) {
    const bool shift = m_host.IsShiftDown();
    if (!HasData()) {
        if (key == EKey::Tab) m_host.MoveFocus(shift);
        return;
    }
    if (shift && m_dragAnchor == NO_POSITION) m_dragAnchor = m_caretAddress;
    const std::int64_t bpr = m_layout.bytesPerRow;
    const std::int64_t pageStep = (std::int64_t{m_layout.visibleRows} - 1) * bpr;
    const bool keep = m_caretHighNibble;
    switch (key) {
    case EKey::Tab: m_host.MoveFocus(shift); break;
    case EKey::PageUp: MoveCaret(-pageStep, keep); break;
    case EKey::PageDown: MoveCaret(pageStep, keep); break;
    case EKey::End: MoveCaret(TO_END, false); break;
    case EKey::Home: MoveCaret(TO_START, true); break;
    case EKey::Left: MoveCaret(m_caretHighNibble ? -1 : 0, !m_caretHighNibble); break;
    case EKey::Up: MoveCaret(-bpr, keep); break;
    case EKey::Right: MoveCaret(m_caretHighNibble ? 0 : +1, !m_caretHighNibble); break;
    case EKey::Down: MoveCaret(bpr, keep); break;
    case EKey::Other: break;
    }
}

void CHexEditBase::Character(char16_t ch) {
    constexpr char16_t BACKSPACE = 8;
    if (ch != BACKSPACE) InputHexDigit(ch);
}

void CHexEditBase::ButtonDown(CPoint p, int dragWidth, int dragHeight) {
    m_host.TakeFocus();
    if (!HasData()) return;
    const SAddressHit hit = m_layout.PointToAddress(p, m_topRow, m_hOffset, Length());
    SetCaret(hit.address, hit.highNibble);
    m_dragRect = {p.x - dragWidth / 2, p.y - dragHeight / 2, p.x + dragWidth / 2 + dragWidth % 2,
                  p.y + dragHeight / 2 + dragHeight % 2};
    // Both ends go, so that no half of an old selection is left behind; the old one disappears with the
    // repaint at the release.
    m_selBegin = m_selEnd = NO_POSITION;
    m_dragEnd = NO_POSITION;
    m_dragAnchor = m_caretAddress;
    m_host.CaptureMouse();
    m_mouseCaptured = true;
}

void CHexEditBase::PointerMove(CPoint p, bool leftButtonDown) {
    if (!HasData() || !leftButtonDown || m_dragAnchor == NO_POSITION) return;
    if (m_dragRect.Contains(p.x, p.y)) return;  // still within the drag threshold
    m_dragRect = NO_RECT;
    const CRect& text = m_layout.textRect;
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

void CHexEditBase::DragTo(CPoint p) {
    const SAddressHit hit = m_layout.PointToAddress(p, m_topRow, m_hOffset, Length());
    SetCaret(hit.address, hit.highNibble);
    SelectFromAnchor(m_caretAddress);
    m_host.Invalidate();
}

void CHexEditBase::StartAutoScroll(CPoint p, std::int32_t step, std::uint16_t delay) {
    if (!HasData()) return;
    m_lastMousePoint = p;
    m_scrollDelay = delay;
    m_scrollStep = step;
    if (m_autoScrollActive) return;  // the countdown in progress goes on
    m_autoScrollActive = true;
    m_scrollCountdown = delay;
    m_host.StartAutoScrollTimer();
}

void CHexEditBase::StopAutoScroll() {
    if (!m_autoScrollActive) return;
    m_autoScrollActive = false;
    m_host.StopAutoScrollTimer();
}

void CHexEditBase::AutoScrollTick() {
    if (!HasData() || !m_autoScrollActive) return;
    if (m_scrollCountdown > 0) {
        --m_scrollCountdown;
        return;
    }
    m_scrollCountdown = m_scrollDelay;
    ScrollRows(m_scrollStep, false);
    DragTo(m_lastMousePoint);
}

void CHexEditBase::ButtonUp() {
    if (m_mouseCaptured) {
        m_mouseCaptured = false;
        m_host.ReleaseMouse();
    }
    StopAutoScroll();
    m_host.Invalidate();
}

void CHexEditBase::DoubleClick(CPoint p) {
    m_host.TakeFocus();
    if (!HasData()) return;
    const SAddressHit hit = m_layout.PointToAddress(p, m_topRow, m_hOffset, Length());
    SetCaret(hit.address, hit.highNibble);
    m_selBegin = m_selEnd = m_caretAddress;
    m_host.Invalidate();
}

void CHexEditBase::Wheel(int delta) {
    // Division truncates toward zero: less than a notch either way scrolls nothing.
    ScrollRows(-(delta / WHEEL_NOTCH), true);
}

void CHexEditBase::VerticalScroll(EScrollRequest request, std::int64_t trackPosition) {
    if (!HasData()) return;
    const std::int64_t page = m_layout.fullRows;
    switch (request) {
    case EScrollRequest::LineBack: ScrollRows(-1, true); break;
    case EScrollRequest::LineForward: ScrollRows(+1, true); break;
    case EScrollRequest::PageBack: ScrollRows(-page, true); break;
    case EScrollRequest::PageForward: ScrollRows(page, true); break;
    case EScrollRequest::Track: SetTopRow(ClampToPosition(trackPosition), true); break;
    case EScrollRequest::Other: break;
    }
}

void CHexEditBase::HorizontalScroll(EScrollRequest request, std::int64_t trackPosition) {
    if (!HasData()) return;
    const std::int64_t page = m_layout.textRect.Width();
    switch (request) {
    case EScrollRequest::LineBack: ScrollPixels(-m_layout.charWidth, true); break;
    case EScrollRequest::LineForward: ScrollPixels(m_layout.charWidth, true); break;
    case EScrollRequest::PageBack: ScrollPixels(-page, true); break;
    case EScrollRequest::PageForward: ScrollPixels(page, true); break;
    case EScrollRequest::Track: SetHorizontalOffset(ClampToPosition(trackPosition), true); break;
    case EScrollRequest::Other: break;
    }
}

void CHexEditBase::FocusGained() {
    if (!HasData()) return;
    SetCaret(m_caretAddress, m_caretHighNibble);
    m_host.Invalidate();
}

void CHexEditBase::FocusLost() {
    m_caretCreated = false;
    m_host.RemoveCaret();
    m_host.Invalidate();  // the selection turns to the colours without focus
}

void CHexEditBase::ContextMenuAt(CPoint p) {
    if (!HasData()) return;
    const std::uint32_t address = m_layout.PointToAddress(p, m_topRow, m_hOffset, Length()).address;
    if (HasSelection() && m_selBegin <= address && address <= m_selEnd) return;
    if (HasSelection()) SetSelection(NO_POSITION, NO_POSITION, false, true);
    SetCaret(address, true);
}

}  // namespace hexedit
