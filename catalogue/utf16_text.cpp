#include "catalogue/utf16_text.h"

#include <cstdint>

namespace catalogue {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t code) {
    auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(static_cast<std::uint8_t>(value))); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string Utf16LeToUtf8(std::string_view utf16le) {
    const std::size_t units = utf16le.size() / 2;
    auto unitAt = [&utf16le](std::size_t index) {
        return static_cast<char32_t>(static_cast<std::uint8_t>(utf16le[2 * index]) |
                                     (static_cast<std::uint8_t>(utf16le[2 * index + 1]) << 8));
    };

    std::string out;
    out.reserve(units * 3);  // the most a unit can grow to; pairs take 4 bytes for 2 units
    for (std::size_t index = 0; index < units; ++index) {
        const char32_t unit = unitAt(index);
        if (IsHighSurrogate(unit) && index + 1 < units && IsLowSurrogate(unitAt(index + 1))) {
            const char32_t low = unitAt(++index);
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
