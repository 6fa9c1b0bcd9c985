#include "common/ascii_case.h"

#include <gtest/gtest.h>

namespace {

TEST(EqualIgnoringAsciiCase, FoldsAsciiLettersOnly) {
    const struct Case {
        std::string_view left;
        std::string_view right;
        bool equal;
    } cases[] = {
        {"progr.ini", "PROGR.INI", true},
        {"COM Setting", "com setting", true},
        {"Com1", "cOM1", true},
        {"", "", true},
        {"progr.ini", "progr.ini ", false},  // lengths differ
        {"progr.ini", "progr.inf", false},
        {"@", "`", false},                   // 0x40 and 0x60 differ only in the bit that folds letters
        {"[", "{", false},
        {"\xC4", "\xE4", false},             // Latin-1 capital and small A with diaeresis: not ASCII
        {"\xC3\x84", "\xC3\xA4", false},     // the same letters in UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::EqualIgnoringAsciiCase(c.left, c.right), c.equal) << c.left << " / " << c.right;
        EXPECT_EQ(text::EqualIgnoringAsciiCase(c.right, c.left), c.equal) << c.right << " / " << c.left;
    }
    static_assert(text::EqualIgnoringAsciiCase("Port", "PORT"));
}

}  // namespace
