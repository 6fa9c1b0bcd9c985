/*
 * Builds one sentence from the caret, its byte and the selection, writing addresses through the
 * layout's AddressText so that they follow the given digit count.
 */
#include "hexedit/hex_spoken_text.h"

// Project
#include "hexedit/hex_layout.h"

// Standard
#include <cstdio>

namespace hexedit {

namespace {

std::string Address(std::uint32_t offset, unsigned digits) { return "0x" + AddressText(offset, digits); }

}  // namespace

std::string SpokenText(const SSpokenState& state) {
    // The caret is checked against the data here because it indexes the data below.
    if (state.data.empty() || state.caretAddress >= state.data.size()) return "No bytes";
    char byte[3];
    std::snprintf(byte, sizeof byte, "%02X", state.data[state.caretAddress]);
    std::string text = "Address " + Address(state.caretAddress, state.addressDigits) + ", byte " + byte;
    if (state.selBegin != NO_POSITION && state.selEnd != NO_POSITION && state.selBegin <= state.selEnd) {
        // Both ends are included: 0x10 to 0x1F gives 31 - 16 + 1 = 16.
        const std::uint64_t count = std::uint64_t{state.selEnd} - state.selBegin + 1;
        // "to" rather than a dash: a dash is read as "minus" or not at all.
        text += ", selected " + Address(state.selBegin, state.addressDigits) + " to " +
                Address(state.selEnd, state.addressDigits) + ", " + std::to_string(count) +
                (count == 1 ? " byte" : " bytes");
    }
    return text;
}

}  // namespace hexedit
