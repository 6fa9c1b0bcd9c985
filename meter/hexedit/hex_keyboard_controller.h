#pragma once

// What the keys do to the hex view: the cursor keys move the caret (with Shift they grow the selection from
// its anchor), Tab hands the focus on, and hex digits overwrite the digit under the caret.

// Project
#include "hexedit/hex_edit_host.h"
#include "hexedit/hex_edit_model.h"

namespace hexedit {

// The keys that move the caret or the focus; every other key is Other.
enum class EKey { Tab, PageUp, PageDown, End, Home, Left, Up, Right, Down, Other };

class CHexKeyboardController {
public:
    CHexKeyboardController(CHexEditModel& model, IHexEditHost& host) : m_model(model), m_host(host) {}
    CHexKeyboardController(const CHexKeyboardController&) = delete;
    CHexKeyboardController& operator=(const CHexKeyboardController&) = delete;

    void KeyDown(EKey key);
    // A character typed: a hex digit is written, anything else is ignored.
    void Character(char16_t ch);

private:
    CHexEditModel& m_model;
    IHexEditHost& m_host;
};

}  // namespace hexedit
