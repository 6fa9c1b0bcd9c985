#pragma once

// What a screen reader says of the hex view: where the caret stands, the byte there, the digit of it that
// the caret is on and the selection, in the address form the view shows, and the byte just typed. Built only
// when something listens, compared with what was said last, and said again only when it changed.

// Standard
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace hexedit {

struct SSpokenState {
    std::span<const std::uint8_t> data;
    std::uint32_t caretAddress = 0;
    std::uint32_t selBegin = 0xFFFFFFFF;
    std::uint32_t selEnd = 0xFFFFFFFF;
    unsigned addressDigits = 8;
    bool caretHighDigit = true;
    // The byte whose second digit was just typed (the caret has gone on to the next one), or none.
    std::uint32_t typedAddress = 0xFFFFFFFF;
};

struct SSpokenText {
    std::string text;
    // Where in the text the caret's digit stands, so that a reader's caret follows the view's.
    std::size_t caret = 0;
};

// "Address 0x0010, byte 3F, first digit", then ", selected 0x0010 to 0x001F, 16 bytes" while a selection
// exists, after "Typed 3F at 0x000F. " when a byte was just typed; "No bytes" for an empty view.
[[nodiscard]] SSpokenText SpokenText(const SSpokenState& state);

}  // namespace hexedit
