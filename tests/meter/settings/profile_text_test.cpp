/*
 * Checks lookup, number reading and editing on settings text held in memory, so no file is
 * touched. The lookups and two of the edits share one hand-edited sample with blanks, comments,
 * quotes and a repeated section. Edits are compared with the whole expected text, so a change to
 * any other line fails too.
 */
#include "settings/profile_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using settings::FindProfileValue;
using settings::LeadingInteger;
using settings::SetProfileValue;

constexpr const char* kHandEdited =
    "; meter settings, edited by hand\n"
    "[COM Setting]\n"
    "  Port = COM2  \n"
    "BaudRate=9600\n"
    "; a comment between keys\n"
    "\n"
    "[ Counter ]\n"
    "Devider=2\n"
    "Name=\"quoted value\"\n"
    "\n"
    "[Counter]\n"
    "Devider=3\n";

TEST(FindProfileValue, LooksUpWithoutRegardToCaseAndBlanks) {
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    } cases[] = {
        {"COM Setting", "Port", "COM2"},
        {"com setting", "PORT", "COM2"},
        {" COM Setting ", " BaudRate ", "9600"},
        {"Counter", "Devider", "2"},  // the first of two equal sections wins
        {"Counter", "Name", "quoted value"},
        {"COM Setting", "Devider", std::nullopt},  // a key of another section
        {"Afm", "Port", std::nullopt},
        {"COM Setting", "; a comment between keys", std::nullopt},
    };
    // The index that a page's reading builds once finds every value as the search of one key does.
    const settings::CProfileIndex index(kHandEdited);
    for (const Case& c : cases) {
        EXPECT_EQ(FindProfileValue(kHandEdited, c.section, c.key), c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(index.Find(c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
    EXPECT_EQ(FindProfileValue("", "COM Setting", "Port"), std::nullopt);
    // A key with nothing after its equals sign still exists: the result is an empty string, not
    // nullopt, and the carriage return is no part of it.
    EXPECT_EQ(FindProfileValue("[S]\r\nKey=\r\n", "S", "Key"), "");
}

TEST(LeadingInteger, ReadsSignAndDigitsOnly) {
    // Reading stops at the first character that does not fit, so "0x10" gives 0 and "3.9" gives 3.
    // Values outside the range of int end at INT_MAX or INT_MIN instead of wrapping.
    const std::pair<const char*, int> cases[] = {
        {"12abc", 12},   {"abc", 0},           {"  -7", -7},    {"+15", 15},         {"", 0},
        {"0x10", 0},     {"3.9", 3},           {"- 4", 0},      {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},             {"2147483647", INT_MAX},             {"-2147483648", INT_MIN},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(LeadingInteger(text), value) << text;
}

TEST(SetProfileValue, ChangesOnlyTheKeyLine) {
    const std::string updated = SetProfileValue(kHandEdited, "com SETTING", "port", "COM3");
    std::string expected = kHandEdited;
    // Six characters go because the blanks after COM2 are dropped with the old value; the indent
    // and the key's own spelling stay, giving "  Port = COM3".
    expected.replace(expected.find("COM2  "), 6, "COM3");
    EXPECT_EQ(updated, expected);
    EXPECT_EQ(FindProfileValue(updated, "COM Setting", "Port"), "COM3");
}

TEST(SetProfileValue, AddsMissingKeyAfterLastEntryOfItsSection) {
    const std::string updated = SetProfileValue(kHandEdited, "COM Setting", "Parity", "2");
    std::string expected = kHandEdited;
    const std::string anchor = "; a comment between keys\n";
    // The comment line counts as part of the section but the blank line after it does not, so the
    // new key lands between them.
    expected.insert(expected.find(anchor) + anchor.size(), "Parity=2\n");
    EXPECT_EQ(updated, expected);
}

TEST(SetProfileValue, AddsMissingSectionAtTheEnd) {
    struct Case {
        std::string before;
        std::string after;
    } cases[] = {
        {"", "[Afm]\nRFCLK=1\n"},
        {"[Other]\nA=1", "[Other]\nA=1\n[Afm]\nRFCLK=1\n"},
        {"[Other]\r\nA=1\r\n", "[Other]\r\nA=1\r\n[Afm]\r\nRFCLK=1\r\n"},
    };
    // A last line without an end gets one before the new section, and added lines end in CR LF
    // when the text already does.
    for (const Case& c : cases) EXPECT_EQ(SetProfileValue(c.before, "Afm", "RFCLK", "1"), c.after);
}

TEST(SetProfileValue, KeepsCrLfOfTheRewrittenLine) {
    EXPECT_EQ(SetProfileValue("[S]\r\nK=1\r\nL=2\r\n", "S", "k", "10"), "[S]\r\nK=10\r\nL=2\r\n");
    EXPECT_EQ(SetProfileValue("[S]\r\nK=1\r\n\r\n[T]\r\n", "S", "New", "x"), "[S]\r\nK=1\r\nNew=x\r\n\r\n[T]\r\n");
}

}  // namespace
