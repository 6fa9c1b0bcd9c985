/*
 * Holds a copy of the bytes shown, together with the caret, the selection, the scroll offsets and
 * the layout computed from them, and applies the rules for changing them. Most changes of view end
 * in SetCaret, which lays the view out again when m_needsLayout is set and then has the host show
 * or remove the caret block. Selection ends are inclusive, and NO_POSITION in either end means
 * there is none. Typing, pasting and filling call NoteEdit before they touch a byte, and call the
 * host's NotifyChanged once the bytes are written.
 */
#include "hexedit/hex_edit_model.h"

// Project
#include "hexedit/hex_clipboard.h"

// Standard
#include <algorithm>
#include <utility>

namespace hexedit {

void CHexEditModel::SetData(const std::uint8_t* bytes, std::uint32_t count, bool redraw) {
    DropSelection();
    if (bytes != nullptr && count > 0) {
        m_data.assign(bytes, bytes + count);
    } else {
        m_data.clear();
    }
    // Set before SetCaret, which would otherwise place the caret block by the layout of the old
    // bytes.
    m_needsLayout = true;
    if (redraw) m_host.Invalidate();
    SetCaret(0, true);
    // With data the caret has laid the view out; an empty view is laid out now so that its scroll bars go.
    if (m_needsLayout) RecalcLayout();
}

void CHexEditModel::SetBytesPerRow(std::uint32_t count, bool autoFit, bool redraw) {
    if (autoFit == m_settings.autoBytesPerRow && count == m_settings.bytesPerRowSetting) return;
    m_settings.bytesPerRowSetting = count;
    m_settings.autoBytesPerRow = autoFit;
    SettingChanged(redraw);
}

void CHexEditModel::SetShowAddress(bool show, bool redraw) {
    if (show == m_settings.showAddress) return;
    m_settings.showAddress = show;
    SettingChanged(redraw);
}

void CHexEditModel::SetShowAscii(bool show, bool redraw) {
    if (show == m_settings.showAscii) return;
    m_settings.showAscii = show;
    SettingChanged(redraw);
}

// Unlike the other setters this has no early return, so even an unchanged value lays the view out
// again.
void CHexEditModel::SetAddressDigits(std::uint8_t digits, bool redraw) {
    m_settings.addressDigits = digits;
    SettingChanged(redraw);
}

// On an empty view SetCaret lays nothing out, so the flag stays set until a later call does.
void CHexEditModel::SettingChanged(bool redraw) {
    m_needsLayout = true;
    SetCaret(m_caretAddress, m_caretHighNibble);  // lays out again and moves the caret with its digit
    if (redraw) m_host.Invalidate();
}

// Read-only refuses InputHexDigit, PasteBlock and Fill; SetData still replaces the bytes.
void CHexEditModel::SetReadOnly(bool readOnly, bool redraw) {
    m_readOnly = readOnly;
    if (redraw) m_host.Invalidate();
}

// Changes neither the caret nor the drag anchor. On an empty buffer Length() - 1 wraps round to
// -1, so any ends given come out as no selection.
void CHexEditModel::SetSelection(std::uint32_t begin, std::uint32_t end, bool makeVisible, bool redraw) {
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

bool CHexEditModel::HasSelection() const {
    return m_selBegin != NO_POSITION && m_selEnd != NO_POSITION;
}

// Scrolls no further than needed to show begin..end, first by rows, then sideways. Called with
// redraw false, a sideways scroll leaves the caret block where it was, which is why MoveCaret,
// GoToAddress, SelectFound and ShowPlace call SetCaret afterwards.
void CHexEditModel::MakeVisible(std::uint32_t begin, std::uint32_t end, bool redraw) {
    // Before the first layout a row may have no bytes; 1 keeps the divisions below defined.
    const std::uint64_t bpr = m_layout.bytesPerRow == 0 ? 1 : m_layout.bytesPerRow;
    const std::uint64_t first = m_topRow * bpr;
    const std::uint64_t page = m_layout.fullRows * bpr;
    // The row holding end goes onto the last full row; the first byte of the row below the full rows still
    // counts as in view.
    const auto endOnLastRow = [&] { return ClampToPosition(static_cast<std::int64_t>((end + bpr - page) / bpr)); };
    // A range that already covers the whole page stays put. A longer one that covers it in part is
    // moved until it fills the page; one that fits is brought in from whichever side it lies on.
    // With 16 bytes a row and 10 full rows (page 160), end 200 is in row 12, and (200 + 16 - 160)
    // / 16 gives top row 3, so rows 3 to 12 show.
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
    // Each byte takes three character cells, two digits and a gap. At 8 pixels a cell, column 5
    // runs from 120 to 136 pixels after hexLeft.
    std::int64_t x1 = hexLeft + std::int64_t{3} * m_layout.charWidth * static_cast<std::int64_t>(begin % bpr);
    std::int64_t x2 = hexLeft + std::int64_t{m_layout.charWidth} * (3 * static_cast<std::int64_t>(end % bpr) + 2);
    // On a later row end may stand in a column left of begin's: columns 10 and 2 give 240 and 64,
    // which must change places.
    if (x1 > x2) std::swap(x1, x2);
    if (x1 > text.left && x2 >= text.right) {
        SetHorizontalOffset(ClampToPosition(m_hOffset + x2 - text.right + text.left), false);
    } else if (x1 < text.left && x2 < text.right) {
        SetHorizontalOffset(ClampToPosition(m_hOffset + x1 - text.left), false);
    }
    if (redraw) m_host.Invalidate();
}

// The caret is set even when the row stays the same; m_topRow has to be stored first, because
// SetCaret works out the block from it.
void CHexEditModel::SetTopRow(std::uint32_t row, bool redraw) {
    row = std::min(row, m_layout.maxTopRow);
    m_host.SetVerticalPosition(row);
    const bool changed = row != m_topRow;
    m_topRow = row;
    SetCaret(m_caretAddress, m_caretHighNibble);
    if (changed && redraw) m_host.Invalidate();
}

void CHexEditModel::SetHorizontalOffset(std::uint32_t pixels, bool redraw) {
    pixels = std::min(pixels, m_layout.maxHOffset);
    m_host.SetHorizontalPosition(pixels);
    const bool changed = pixels != m_hOffset;
    m_hOffset = pixels;
    if (changed && redraw) {
        m_host.Invalidate();
        SetCaret(m_caretAddress, m_caretHighNibble);
    }
}

void CHexEditModel::ScrollRows(std::int64_t delta, bool redraw) {
    // The sum is signed and 64 bits wide, so scrolling up past row 0 gives a negative number for
    // ClampToPosition instead of a wrapped row.
    SetTopRow(ClampToPosition(m_topRow + delta), redraw);
}

void CHexEditModel::ScrollPixels(std::int64_t delta, bool redraw) {
    SetHorizontalOffset(ClampToPosition(m_hOffset + delta), redraw);
}

// The address is stored unchecked, and also without data or focus, so that FocusGained can show
// the caret where it was left. The block is removed when there is no data, no focus or no place
// for it in the layout.
void CHexEditModel::SetCaret(std::uint32_t address, bool highNibble) {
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

// Without Shift the selection is dropped; with Shift and an anchor it stretches to the new
// address. Moves past an end stop there: in 16 bytes, +1 from 15 stays on 15 at the low digit, and
// -16 from 5 goes to 0 at the high digit. A delta of 0 changes only the digit.
void CHexEditModel::MoveCaret(std::int64_t delta, bool highNibble) {
    const bool shift = m_host.IsShiftDown();
    if (!HasData()) return;
    std::int64_t pos = m_caretAddress;
    if (!shift) DropSelection();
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

// The anchor stays fixed while the other end moves across it: anchor 20 with end 12 selects
// 12..20, and with end 25 it selects 20..25.
void CHexEditModel::SelectFromAnchor(std::uint32_t end) {
    m_dragEnd = end;
    m_selBegin = std::min(m_dragAnchor, end);
    m_selEnd = std::max(m_dragAnchor, end);
}

// An anchor already held is kept, so repeated calls go on extending the same selection.
void CHexEditModel::HoldAnchor() {
    if (m_dragAnchor == NO_POSITION) m_dragAnchor = m_caretAddress;
}

void CHexEditModel::AnchorAtCaret() {
    DropSelection();
    m_dragAnchor = m_caretAddress;
}

void CHexEditModel::DropSelection() {
    m_dragAnchor = m_dragEnd = m_selBegin = m_selEnd = NO_POSITION;
}

SAddressHit CHexEditModel::HitAt(CPoint p) const {
    return m_layout.PointToAddress(p, m_topRow, m_hOffset, Length());
}

bool CHexEditModel::InputHexDigit(char16_t ch) {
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
    // Must come before the write and MoveCaret, since LastEdit reports the caret and selection as
    // they stood before the change.
    NoteEdit(EViewEdit::Typed);
    std::uint8_t& byte = m_data[m_caretAddress];
    // Each digit replaces half of the byte: on 3C, typing A gives AC and moves to the low digit,
    // then 5 gives A5 and moves to the next byte's high digit.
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

void CHexEditModel::SelectAll() {
    if (HasData()) SetSelection(0, Length() - 1, false, true);
}

void CHexEditModel::GoToAddress(std::uint32_t address) {
    if (address >= Length()) return;
    // As a caret move without Shift: a later Shift+key selects from here.
    DropSelection();
    MakeVisible(address, address, true);
    SetCaret(address, true);
}

void CHexEditModel::SelectFound(std::uint32_t begin, std::uint32_t end) {
    if (begin > end || end >= Length()) return;
    // An anchor left from an earlier drag would make the next Shift move select from there instead
    // of from the match.
    m_dragAnchor = m_dragEnd = NO_POSITION;
    m_selBegin = begin;
    m_selEnd = end;
    // Also when the match is the one already selected: the user may have scrolled away from it.
    MakeVisible(begin, end, true);
    SetCaret(begin, true);
}

std::optional<SClipboardBlocks> CHexEditModel::CopyBlocks() const {
    if (!HasSelection()) return std::nullopt;
    // Both ends are inclusive, hence the + 1: 16..31 is 16 bytes.
    const auto bytes = Data().subspan(m_selBegin, std::size_t{m_selEnd} - m_selBegin + 1);
    return SClipboardBlocks{BinaryBlock(bytes), CopyText(bytes, m_selBegin, m_layout.bytesPerRow)};
}

// Overwrites and never inserts, so the length stays. A selection gives only the start; the block
// may run past its end, but not past the buffer's. With 100 bytes and start 96, a block of 10
// writes 4, selects 96..99 and leaves the caret on 99. A refused paste returns before NoteEdit.
bool CHexEditModel::PasteBlock(std::span<const std::uint8_t> block) {
    if (m_readOnly || !HasData()) return false;
    const auto bytes = BinaryBlockBytes(block);
    const std::uint32_t start = HasSelection() ? m_selBegin : m_caretAddress;
    if (start >= Length()) return false;
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), Length() - start));
    if (count == 0) return false;
    NoteEdit(EViewEdit::Pasted);
    std::copy_n(bytes.begin(), count, m_data.begin() + start);
    SetSelection(start, start + count - 1, true, false);
    SetCaret(start + count - 1, false);
    m_host.Invalidate();
    m_host.NotifyChanged();
    return true;
}

// The caret and the selection stay as they are, and the result is true even when the bytes already
// had this value.
bool CHexEditModel::Fill(std::uint8_t value) {
    if (m_readOnly || !HasData()) return false;
    NoteEdit(EViewEdit::Filled);
    const std::uint32_t first = HasSelection() ? m_selBegin : 0;
    const std::uint32_t last = HasSelection() ? m_selEnd : Length() - 1;
    std::fill(m_data.begin() + first, m_data.begin() + last + 1, value);
    m_host.Invalidate();
    m_host.NotifyChanged();
    return true;
}

// The place may come from a time when the buffer was longer: SetSelection cuts the ends and the
// caret is held to the last byte.
void CHexEditModel::ShowPlace(const SViewPlace& place) {
    if (!HasData()) return;
    DropSelection();
    if (place.selBegin != NO_POSITION && place.selEnd != NO_POSITION)
        SetSelection(place.selBegin, place.selEnd, false, false);
    const std::uint32_t caret = std::min(place.caret, Length() - 1);
    MakeVisible(caret, caret, false);
    SetCaret(caret, place.highNibble);
    m_host.Invalidate();
}

void CHexEditModel::RecalcLayout() {
    m_needsLayout = false;
    m_layout.RecalcLayout(m_cellWidth, m_cellHeight, m_clientWidth, m_clientHeight, m_settings, Length());
    // A larger window or fewer bytes can lower the limits, so the old offsets are cut before
    // anything is placed by them.
    m_topRow = std::min(m_topRow, m_layout.maxTopRow);
    m_hOffset = std::min(m_hOffset, m_layout.maxHOffset);
    m_host.PostScrollBarUpdate();
}

// Only marks the layout as stale; the next Resize, or SetCaret with data, computes it.
void CHexEditModel::SetCellSize(int charWidth, int charHeight) {
    m_cellWidth = charWidth;
    m_cellHeight = charHeight;
    m_needsLayout = true;
}

// Lays out directly instead of leaving it to SetCaret, which would skip an empty view.
void CHexEditModel::Resize(int clientWidth, int clientHeight) {
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    RecalcLayout();
    SetCaret(m_caretAddress, m_caretHighNibble);
}

void CHexEditModel::FocusGained() {
    if (!HasData()) return;
    SetCaret(m_caretAddress, m_caretHighNibble);
    m_host.Invalidate();
}

// The caret's address and digit are kept for FocusGained to show again.
void CHexEditModel::FocusLost() {
    m_caretCreated = false;
    m_host.RemoveCaret();
    m_host.Invalidate();  // the selection turns to the colours without focus
}

}  // namespace hexedit
