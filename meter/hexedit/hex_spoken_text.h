#pragma once

// What a screen reader says of the hex view: where the caret stands, the byte there and the selection,
// in the address form the view shows. Built only when something listens, compared with what was said last,
// and said again only when it changed.

// Standard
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
};

// "Address 0x0010, byte 3F", then ", selected 0x0010 to 0x001F, 16 bytes" while a selection exists;
// "No bytes" for an empty view.
[[nodiscard]] std::string SpokenText(const SSpokenState& state);

}  // namespace hexedit
