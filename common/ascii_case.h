#pragma once

// Name comparison without regard to case, as the names of settings sections and keys, of the catalogue
// file and of serial ports were compared on the system these files come from. Only the ASCII letters
// are folded: the names are ASCII, and a locale must not decide whether two names are the same.

#include <algorithm>
#include <string_view>

namespace text {

[[nodiscard]] constexpr char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] constexpr bool EqualIgnoringAsciiCase(std::string_view left, std::string_view right) {
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               return LowerAscii(a) == LowerAscii(b);
           });
}

}  // namespace text
