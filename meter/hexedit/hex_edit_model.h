#pragma once

// The hex view's state and the rules that keep it whole: the buffer (the view's own copy, edited in place,
// never longer or shorter than SetData made it), the caret on one hex digit, the selection and the anchor it
// grows from, the column settings and the layout they give, and the scroll position. The keyboard, the
// mouse and the scroll bars change it only through these operations; what the window must show it asks for
// through IHexEditHost.

// Project
#include "hexedit/hex_edit_host.h"
#include "hexedit/hex_layout.h"

// Standard
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hexedit {

struct SClipboardBlocks {
    std::vector<std::uint8_t> binary;
    std::string text;
};

// Where the caret and the selection stand (NO_POSITION ends: nothing selected).
struct SViewPlace {
    std::uint32_t caret = 0;
    bool highNibble = true;
    std::uint32_t selBegin = NO_POSITION;
    std::uint32_t selEnd = NO_POSITION;
};

enum class EViewEdit { Typed, Pasted, Filled };

// The last change of the bytes, for the owner that keeps their undo history: what it was and where the caret
// and the selection stood before it.
struct SViewEdit {
    EViewEdit kind = EViewEdit::Typed;
    SViewPlace before;
};

class CHexEditModel {
public:
    explicit CHexEditModel(IHexEditHost& host) : m_host(host) {}
    CHexEditModel(const CHexEditModel&) = delete;
    CHexEditModel& operator=(const CHexEditModel&) = delete;

    // A copy of count bytes; null or no bytes leaves an empty view that ignores every key and click.
    void SetData(const std::uint8_t* bytes, std::uint32_t count, bool redraw);
    void SetBytesPerRow(std::uint32_t count, bool autoFit, bool redraw);
    void SetShowAddress(bool show, bool redraw);
    void SetShowAscii(bool show, bool redraw);
    void SetAddressDigits(std::uint8_t digits, bool redraw);
    void SetReadOnly(bool readOnly, bool redraw);
    // The ends in either order, each cut to the last byte; (-1, -1) clears the selection.
    void SetSelection(std::uint32_t begin, std::uint32_t end, bool makeVisible, bool redraw);
    [[nodiscard]] bool HasSelection() const;
    void MakeVisible(std::uint32_t begin, std::uint32_t end, bool redraw);
    void SetTopRow(std::uint32_t row, bool redraw);
    void SetHorizontalOffset(std::uint32_t pixels, bool redraw);
    void ScrollRows(std::int64_t delta, bool redraw);
    void ScrollPixels(std::int64_t delta, bool redraw);
    void SetCaret(std::uint32_t address, bool highNibble);
    // By delta bytes, cut at the buffer's ends. Without Shift the selection and its anchor go; with Shift
    // and an anchor the selection runs from the anchor to the caret's byte.
    void MoveCaret(std::int64_t delta, bool highNibble);
    bool InputHexDigit(char16_t ch);
    void SelectAll();
    // The caret to the high digit of the byte at address, in view, the selection dropped.
    void GoToAddress(std::uint32_t address);
    // A match of a search: its bytes selected and in view, the caret on the high digit of its first byte.
    void SelectFound(std::uint32_t begin, std::uint32_t end);

    // A selection that grows from the byte it started on: the anchor stays where a selection already
    // started, else it is taken at the caret.
    void HoldAnchor();
    // A fresh start at the caret: no selection, the anchor on the caret's byte.
    void AnchorAtCaret();
    // The selection from the anchor to end, both included, end being the moving end.
    void SelectFromAnchor(std::uint32_t end);
    // The byte and digit under a client point, as the view is scrolled now.
    [[nodiscard]] SAddressHit HitAt(CPoint p) const;

    // The clipboard's two blocks for the selection; nothing without one.
    [[nodiscard]] std::optional<SClipboardBlocks> CopyBlocks() const;
    // Pastes a "BinaryData" block over the selection or from the caret on, as far as the buffer reaches.
    // Returns whether bytes were written.
    bool PasteBlock(std::span<const std::uint8_t> block);
    // Every byte of the selection, or of the whole buffer when nothing is selected, becomes `value`; the
    // caret and the selection stay. Returns whether bytes were written.
    bool Fill(std::uint8_t value);
    // The caret and the selection where an undo or a redo puts them, cut to the buffer, the caret in view.
    void ShowPlace(const SViewPlace& place);
    [[nodiscard]] SViewPlace Place() const { return {m_caretAddress, m_caretHighNibble, m_selBegin, m_selEnd}; }
    [[nodiscard]] const SViewEdit& LastEdit() const { return m_lastEdit; }

    void SetCellSize(int charWidth, int charHeight);
    // The client area's new size: laid out again, the caret placed again.
    void Resize(int clientWidth, int clientHeight);
    void FocusGained();
    void FocusLost();

    [[nodiscard]] std::span<const std::uint8_t> Data() const { return m_data; }
    [[nodiscard]] bool HasData() const { return !m_data.empty(); }
    [[nodiscard]] std::uint32_t Length() const { return static_cast<std::uint32_t>(m_data.size()); }
    [[nodiscard]] std::uint32_t CaretAddress() const { return m_caretAddress; }
    [[nodiscard]] bool CaretHighNibble() const { return m_caretHighNibble; }
    [[nodiscard]] std::uint32_t SelBegin() const { return m_selBegin; }
    [[nodiscard]] std::uint32_t SelEnd() const { return m_selEnd; }
    [[nodiscard]] std::uint32_t DragAnchor() const { return m_dragAnchor; }
    [[nodiscard]] std::uint32_t DragEnd() const { return m_dragEnd; }
    [[nodiscard]] std::uint32_t TopRow() const { return m_topRow; }
    [[nodiscard]] std::uint32_t HOffset() const { return m_hOffset; }
    [[nodiscard]] bool ReadOnly() const { return m_readOnly; }
    [[nodiscard]] const SViewSettings& Settings() const { return m_settings; }
    [[nodiscard]] const CHexLayout& Layout() const { return m_layout; }
    [[nodiscard]] bool NeedsLayout() const { return m_needsLayout; }
    [[nodiscard]] bool CaretCreated() const { return m_caretCreated; }

private:
    void RecalcLayout();
    void SettingChanged(bool redraw);
    void DropSelection();
    // Bytes are about to change by `kind`, from the place as it is now.
    void NoteEdit(EViewEdit kind) { m_lastEdit = {kind, Place()}; }

    IHexEditHost& m_host;

    std::vector<std::uint8_t> m_data;
    std::uint32_t m_caretAddress = 0;
    bool m_caretHighNibble = true;
    std::uint32_t m_selBegin = NO_POSITION;
    std::uint32_t m_selEnd = NO_POSITION;
    std::uint32_t m_dragAnchor = NO_POSITION;
    std::uint32_t m_dragEnd = NO_POSITION;

    SViewSettings m_settings;
    bool m_readOnly = false;

    std::uint32_t m_topRow = 0;
    std::uint32_t m_hOffset = 0;
    CHexLayout m_layout;
    bool m_needsLayout = true;
    int m_cellWidth = 1;
    int m_cellHeight = 1;
    int m_clientWidth = 0;
    int m_clientHeight = 0;

    bool m_caretCreated = false;
    SViewEdit m_lastEdit;
};

}  // namespace hexedit
