#pragma once

// The hex view as its window and the pages see it: one interface over the model (the buffer, the caret,
// the selection, the scroll position and their rules) and the controllers that turn the keyboard, the mouse
// and the scroll bars into the model's operations. It keeps no state of its own; each call goes to the one
// part whose job it is. The window that shows it feeds it events and does what it asks through IHexEditHost.

// Project
#include "hexedit/hex_edit_host.h"
#include "hexedit/hex_edit_model.h"
#include "hexedit/hex_keyboard_controller.h"
#include "hexedit/hex_layout.h"
#include "hexedit/hex_mouse_controller.h"
#include "hexedit/hex_scroll_bar_controller.h"

// Standard
#include <cstdint>
#include <optional>
#include <span>

namespace hexedit {

class CHexEditBase {
public:
    explicit CHexEditBase(IHexEditHost& host)
        : m_model(host), m_keyboard(m_model, host), m_mouse(m_model, host), m_scrollBars(m_model, host) {}
    CHexEditBase(const CHexEditBase&) = delete;
    CHexEditBase& operator=(const CHexEditBase&) = delete;

    // A copy of count bytes; null or no bytes leaves an empty view that ignores every key and click.
    void SetData(const std::uint8_t* bytes, std::uint32_t count, bool redraw) { m_model.SetData(bytes, count, redraw); }
    void SetBytesPerRow(std::uint32_t count, bool autoFit, bool redraw) {
        m_model.SetBytesPerRow(count, autoFit, redraw);
    }
    void SetShowAddress(bool show, bool redraw) { m_model.SetShowAddress(show, redraw); }
    void SetShowAscii(bool show, bool redraw) { m_model.SetShowAscii(show, redraw); }
    void SetAddressDigits(std::uint8_t digits, bool redraw) { m_model.SetAddressDigits(digits, redraw); }
    void SetReadOnly(bool readOnly, bool redraw) { m_model.SetReadOnly(readOnly, redraw); }
    // The ends in either order, each cut to the last byte; (-1, -1) clears the selection.
    void SetSelection(std::uint32_t begin, std::uint32_t end, bool makeVisible, bool redraw) {
        m_model.SetSelection(begin, end, makeVisible, redraw);
    }
    [[nodiscard]] bool HasSelection() const { return m_model.HasSelection(); }
    void MakeVisible(std::uint32_t begin, std::uint32_t end, bool redraw) { m_model.MakeVisible(begin, end, redraw); }
    void SetTopRow(std::uint32_t row, bool redraw) { m_model.SetTopRow(row, redraw); }
    void SetHorizontalOffset(std::uint32_t pixels, bool redraw) { m_model.SetHorizontalOffset(pixels, redraw); }
    void ScrollRows(std::int64_t delta, bool redraw) { m_model.ScrollRows(delta, redraw); }
    void ScrollPixels(std::int64_t delta, bool redraw) { m_model.ScrollPixels(delta, redraw); }
    void SetCaret(std::uint32_t address, bool highNibble) { m_model.SetCaret(address, highNibble); }
    void MoveCaret(std::int64_t delta, bool highNibble) { m_model.MoveCaret(delta, highNibble); }
    bool InputHexDigit(char16_t ch) { return m_model.InputHexDigit(ch); }
    void SelectAll() { m_model.SelectAll(); }
    // The caret to the high digit of the byte at address, in view, the selection dropped.
    void GoToAddress(std::uint32_t address) { m_model.GoToAddress(address); }
    // A match of a search: its bytes selected and in view, the caret on the high digit of its first byte.
    void SelectFound(std::uint32_t begin, std::uint32_t end) { m_model.SelectFound(begin, end); }

    // The clipboard's two blocks for the selection; nothing without one.
    [[nodiscard]] std::optional<SClipboardBlocks> CopyBlocks() const { return m_model.CopyBlocks(); }
    // Pastes a "BinaryData" block over the selection or from the caret on, as far as the buffer reaches.
    // Returns whether bytes were written.
    bool PasteBlock(std::span<const std::uint8_t> block) { return m_model.PasteBlock(block); }
    // Every byte of the selection, or of the whole buffer without one, becomes `value`.
    bool Fill(std::uint8_t value) { return m_model.Fill(value); }
    // The caret and the selection where an undo or a redo puts them, the caret in view.
    void ShowPlace(const SViewPlace& place) { m_model.ShowPlace(place); }
    [[nodiscard]] SViewPlace Place() const { return m_model.Place(); }
    // What the last change of the bytes was, and where the caret and the selection stood before it.
    [[nodiscard]] const SViewEdit& LastEdit() const { return m_model.LastEdit(); }

    // The window's side.
    void SetCellSize(int charWidth, int charHeight) { m_model.SetCellSize(charWidth, charHeight); }
    void Resize(int clientWidth, int clientHeight);
    void UpdateScrollBars() { m_scrollBars.Update(); }
    void KeyDown(EKey key) { m_keyboard.KeyDown(key); }
    void Character(char16_t ch) { m_keyboard.Character(ch); }
    // dragWidth and dragHeight: how far the pointer must move before a press becomes a drag.
    void ButtonDown(CPoint p, int dragWidth, int dragHeight) { m_mouse.ButtonDown(p, dragWidth, dragHeight); }
    void PointerMove(CPoint p, bool leftButtonDown) { m_mouse.PointerMove(p, leftButtonDown); }
    void ButtonUp() { m_mouse.ButtonUp(); }
    void DoubleClick(CPoint p) { m_mouse.DoubleClick(p); }
    void AutoScrollTick() { m_mouse.AutoScrollTick(); }
    void Wheel(int delta) { m_mouse.Wheel(delta); }
    void VerticalScroll(EScrollRequest request, std::int64_t trackPosition) {
        m_scrollBars.VerticalScroll(request, trackPosition);
    }
    void HorizontalScroll(EScrollRequest request, std::int64_t trackPosition) {
        m_scrollBars.HorizontalScroll(request, trackPosition);
    }
    void FocusGained() { m_model.FocusGained(); }
    void FocusLost() { m_model.FocusLost(); }
    // A context menu asked for with the mouse at client point p: the caret goes to the byte there, and the
    // selection stays only when that byte is inside it.
    void ContextMenuAt(CPoint p) { m_mouse.ContextMenuAt(p); }

    [[nodiscard]] std::span<const std::uint8_t> Data() const { return m_model.Data(); }
    [[nodiscard]] bool HasData() const { return m_model.HasData(); }
    [[nodiscard]] std::uint32_t Length() const { return m_model.Length(); }
    [[nodiscard]] std::uint32_t CaretAddress() const { return m_model.CaretAddress(); }
    [[nodiscard]] bool CaretHighNibble() const { return m_model.CaretHighNibble(); }
    [[nodiscard]] std::uint32_t SelBegin() const { return m_model.SelBegin(); }
    [[nodiscard]] std::uint32_t SelEnd() const { return m_model.SelEnd(); }
    [[nodiscard]] std::uint32_t DragAnchor() const { return m_model.DragAnchor(); }
    [[nodiscard]] std::uint32_t DragEnd() const { return m_model.DragEnd(); }
    [[nodiscard]] std::uint32_t TopRow() const { return m_model.TopRow(); }
    [[nodiscard]] std::uint32_t HOffset() const { return m_model.HOffset(); }
    [[nodiscard]] bool ReadOnly() const { return m_model.ReadOnly(); }
    [[nodiscard]] const SViewSettings& Settings() const { return m_model.Settings(); }
    [[nodiscard]] const CHexLayout& Layout() const { return m_model.Layout(); }
    [[nodiscard]] bool NeedsLayout() const { return m_model.NeedsLayout(); }
    [[nodiscard]] bool CaretCreated() const { return m_model.CaretCreated(); }
    [[nodiscard]] bool AutoScrollActive() const { return m_mouse.AutoScrollActive(); }
    [[nodiscard]] std::int32_t ScrollStep() const { return m_mouse.ScrollStep(); }
    [[nodiscard]] std::uint16_t ScrollDelay() const { return m_mouse.ScrollDelay(); }

private:
    CHexEditModel m_model;
    CHexKeyboardController m_keyboard;
    CHexMouseController m_mouse;
    CHexScrollBarController m_scrollBars;
};

}  // namespace hexedit
