/*
 * Checks the conversion of little-endian UTF-16 bytes to UTF-8, from plain letters and surrogate
 * pairs to damaged input, which must be converted as far as possible and not refused.
 */
#include "support/hex_bytes.h"
#include "catalogue/utf16_text.h"

#include <gtest/gtest.h>

namespace {

using catalogue_test::Hex;

TEST(Utf16LeToUtf8, CharactersAndUnpairedSurrogates) {
    struct Case {
        const char* what;
        std::string utf16le;
        std::string utf8;
    };
    // U+FFFD in UTF-8. Each unpaired surrogate becomes one of these and the unit after it is still
    // read by itself, while an odd last byte is dropped without a mark.
    const std::string replacement = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"ASCII and NUL", Hex("41 00 00 00 7A 00"), std::string("A\0z", 3)},
        {"two-byte", Hex("E9 00 FF 07"), "\xC3\xA9\xDF\xBF"},
        {"three-byte", Hex("00 08 2D 4E FF FF"), "\xE0\xA0\x80\xE4\xB8\xAD\xEF\xBF\xBF"},
        {"pairs at both ends of the range", Hex("00 D8 00 DC FF DB FF DF"), "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"high surrogate at the end", Hex("41 00 3D D8"), "A" + replacement},
        {"high surrogate before a letter", Hex("3D D8 41 00"), replacement + "A"},
        {"two high surrogates then a low", Hex("3D D8 3D D8 00 DE"), replacement + "\xF0\x9F\x98\x80"},
        {"low surrogate alone", Hex("00 DE 41 00"), replacement + "A"},
        {"odd trailing byte", Hex("41 00 42"), "A"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Compared as hex so that a failure shows NUL and non-ASCII bytes legibly.
        EXPECT_EQ(catalogue_test::ToHex(catalogue::Utf16LeToUtf8(test.utf16le)), catalogue_test::ToHex(test.utf8));
    }
}

}  // namespace
