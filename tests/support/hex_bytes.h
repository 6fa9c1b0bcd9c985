/*
 * Converts between hex text and raw bytes: Hex skips spaces and joins each two digits into a byte,
 * while ToHex writes upper-case pairs separated by one space, which Hex can read back.
 */
#pragma once

// Test inputs written as the hex dumps people read: Hex("01 00 03 49") is the four bytes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace catalogue_test {

inline std::string Hex(std::string_view text) {
    std::string bytes;
    unsigned value = 0;
    int digits = 0;
    for (const char c : text) {
        if (c == ' ') continue;
        // Setting bit 0x20 turns upper case into lower, so 'F' and 'f' both give 15.
        const unsigned digit = (c >= '0' && c <= '9') ? static_cast<unsigned>(c - '0')
                                                      : static_cast<unsigned>((c | 0x20) - 'a' + 10);
        value = value * 16 + digit;
        if (++digits == 2) {
            bytes.push_back(static_cast<char>(value));
            value = 0;
            digits = 0;
        }
    }
    return bytes;
}

inline std::string ToHex(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        char pair[4];
        // Without the cast, a negative char would widen to eight digits.
        std::snprintf(pair, sizeof pair, "%02X", static_cast<std::uint8_t>(c));
        if (!text.empty()) text += ' ';
        text += pair;
    }
    return text;
}

}  // namespace catalogue_test
