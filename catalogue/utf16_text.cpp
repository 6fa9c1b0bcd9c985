/*
 * Decodes two-byte units one at a time, joining surrogate pairs, and appends each resulting
 * character to the output as UTF-8.
 */
#include "catalogue/utf16_text.h"

#include "common/utf8_text.h"

#include <cstdint>

namespace catalogue {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

using text::AppendUtf8;
using text::IsHighSurrogate;
using text::IsLowSurrogate;

}  // namespace

std::string Utf16LeToUtf8(std::string_view utf16le) {
    const std::size_t units = utf16le.size() / 2;
    auto unitAt = [&utf16le](std::size_t index) {
        // Without the unsigned casts, bytes from 0x80 up could be sign-extended and corrupt the
        // unit.
        return static_cast<char32_t>(static_cast<std::uint8_t>(utf16le[2 * index]) |
                                     (static_cast<std::uint8_t>(utf16le[2 * index + 1]) << 8));
    };

    std::string out;
    out.reserve(units * 3);  // the most a unit can grow to; pairs take 4 bytes for 2 units
    for (std::size_t index = 0; index < units; ++index) {
        const char32_t unit = unitAt(index);
        if (IsHighSurrogate(unit) && index + 1 < units && IsLowSurrogate(unitAt(index + 1))) {
            const char32_t low = unitAt(++index);
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the increment above has
            // already consumed the low half.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, REPLACEMENT_CHARACTER);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace catalogue
