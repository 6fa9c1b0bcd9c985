#pragma once

// Name comparison without regard to case, as the names of settings sections and keys, of the catalogue
// file and of serial ports were compared on the system these files come from. Only the ASCII letters
// are folded: the names are ASCII, and a locale must not decide whether two names are the same.

#include <algorithm>
#include <compare>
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

// Alphabetical order without regard to case, for lists of names that the user picks from. Letters are
// folded to small letters, so '_' and the other signs between the two alphabets sort before every
// letter; any other byte, UTF-8 included, counts by its value. The chip lists of both programs sort with
// it, so that a chip's position is the same in each and does not depend on the user's locale.
[[nodiscard]] constexpr std::weak_ordering CompareIgnoringAsciiCase(std::string_view left, std::string_view right) {
    return std::lexicographical_compare_three_way(
        left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) -> std::weak_ordering {
            return static_cast<unsigned char>(LowerAscii(a)) <=> static_cast<unsigned char>(LowerAscii(b));
        });
}

}  // namespace text
