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

TEST(CompareIgnoringAsciiCase, OrdersByFoldedBytes) {
    const struct Case {
        std::string_view left;
        std::string_view right;
        std::weak_ordering order;
    } cases[] = {
        {"a", "A", std::weak_ordering::equivalent},
        {"24c02", "24C02", std::weak_ordering::equivalent},
        {"a", "B", std::weak_ordering::less},             // not by the byte values, where 'B' < 'a'
        {"A_", "Ab", std::weak_ordering::less},           // folded to small letters, '_' goes before them
        {"24C02", "24C02A", std::weak_ordering::less},    // a prefix first
        {"", "a", std::weak_ordering::less},
        {"z", "\xC3\x84", std::weak_ordering::less},      // bytes above ASCII count as unsigned
        {"\xC3\x84", "\xC3\xA4", std::weak_ordering::less}, // and are not folded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::CompareIgnoringAsciiCase(c.left, c.right), c.order) << c.left << " / " << c.right;
        EXPECT_EQ(text::CompareIgnoringAsciiCase(c.right, c.left), 0 <=> c.order) << c.right << " / " << c.left;
    }
}

}  // namespace
