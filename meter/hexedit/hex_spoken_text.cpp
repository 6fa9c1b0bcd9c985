#include "hexedit/hex_spoken_text.h"

// Project
#include "hexedit/hex_layout.h"

// Standard
#include <cstdio>
#include <utility>

namespace hexedit {

namespace {

std::string Address(std::uint32_t offset, unsigned digits) { return "0x" + AddressText(offset, digits); }

std::string Byte(std::uint8_t value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

}  // namespace

SSpokenText SpokenText(const SSpokenState& state) {
    if (state.data.empty() || state.caretAddress >= state.data.size()) return {"No bytes", 0};
    std::string text;
    if (state.typedAddress < state.data.size()) {
        text = "Typed " + Byte(state.data[state.typedAddress]) + " at " +
               Address(state.typedAddress, state.addressDigits) + ". ";
    }
    text += "Address " + Address(state.caretAddress, state.addressDigits) + ", byte ";
    const std::size_t caret = text.size() + (state.caretHighDigit ? 0 : 1);
    text += Byte(state.data[state.caretAddress]);
    text += state.caretHighDigit ? ", first digit" : ", second digit";
    if (state.selBegin != NO_POSITION && state.selEnd != NO_POSITION && state.selBegin <= state.selEnd) {
        const std::uint64_t count = std::uint64_t{state.selEnd} - state.selBegin + 1;
        // "to" rather than a dash: a dash is read as "minus" or not at all.
        text += ", selected " + Address(state.selBegin, state.addressDigits) + " to " +
                Address(state.selEnd, state.addressDigits) + ", " + std::to_string(count) +
                (count == 1 ? " byte" : " bytes");
    }
    return {std::move(text), caret};
}

}  // namespace hexedit
