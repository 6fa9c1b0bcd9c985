#include "hexedit/hex_keyboard_controller.h"

// Standard
#include <cstdint>

namespace hexedit {

namespace {

// Caret moves that reach past either end of any buffer.
constexpr std::int64_t TO_END = 0x7FFFFFF;
constexpr std::int64_t TO_START = -0x8000000;

}  // namespace

void CHexKeyboardController::KeyDown(EKey key) {
    const bool shift = m_host.IsShiftDown();
    if (!m_model.HasData()) {
        if (key == EKey::Tab) m_host.MoveFocus(shift);
        return;
    }
    // Any key with Shift, the Shift key itself included, so that the next move selects from here.
    if (shift) m_model.HoldAnchor();
    const CHexLayout& layout = m_model.Layout();
    const std::int64_t bpr = layout.bytesPerRow;
    const std::int64_t pageStep = (std::int64_t{layout.visibleRows} - 1) * bpr;
    const bool high = m_model.CaretHighNibble();
    switch (key) {
    case EKey::Tab: m_host.MoveFocus(shift); break;
    case EKey::PageUp: m_model.MoveCaret(-pageStep, high); break;
    case EKey::PageDown: m_model.MoveCaret(pageStep, high); break;
    case EKey::End: m_model.MoveCaret(TO_END, false); break;
    case EKey::Home: m_model.MoveCaret(TO_START, true); break;
    case EKey::Left: m_model.MoveCaret(high ? -1 : 0, !high); break;
    case EKey::Up: m_model.MoveCaret(-bpr, high); break;
    case EKey::Right: m_model.MoveCaret(high ? 0 : +1, !high); break;
    case EKey::Down: m_model.MoveCaret(bpr, high); break;
    case EKey::Other: break;
    }
}

void CHexKeyboardController::Character(char16_t ch) {
    constexpr char16_t BACKSPACE = 8;
    if (ch != BACKSPACE) m_model.InputHexDigit(ch);
}

}  // namespace hexedit
