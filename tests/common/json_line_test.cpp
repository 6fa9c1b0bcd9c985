// Project
#include "common/json_line.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using cli::CJsonLine;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Members appear in the order they were added, without spaces. The extreme 64-bit integers must
// come out digit for digit, which a detour through double would spoil, and a std::uint8_t is
// written as the number 255, not as a character. JSON has no NaN or infinity, so these become
// null, as an empty optional does.
TEST(JsonLineTest, WritesEachKindOfValue) {
    const std::vector<double> volts = {0.5, 4.75, kNaN};
    const std::vector<double> none;
    const struct Case {
        // Built by chained calls; a line can itself be added as a value, which nests it as an
        // object.
        CJsonLine line;
        std::string text;
    } cases[] = {
        {CJsonLine(), "{}"},
        {CJsonLine().Add("chip", "24C02").Add("bytes", 256).Add("ok", true).AddNull("q_3db").AddArray("volts", volts),
         R"({"chip":"24C02","bytes":256,"ok":true,"q_3db":null,"volts":[0.5,4.75,null]})"},
        {CJsonLine().Add("name", std::string("AT28C64")).Add("blank", false).AddArray("empty", none),
         R"({"name":"AT28C64","blank":false,"empty":[]})"},
        {CJsonLine()
             .Add("min", std::numeric_limits<std::int64_t>::min())
             .Add("max", std::numeric_limits<std::uint64_t>::max())
             .Add("short", std::int16_t{-7})
             .Add("byte", std::uint8_t{255}),
         R"({"min":-9223372036854775808,"max":18446744073709551615,"short":-7,"byte":255})"},
        {CJsonLine()
             .Add("q", std::optional<double>())
             .Add("f", std::optional<double>(2.5))
             .Add("inf", -kInfinity)
             .Add("zero", -0.0),
         R"({"q":null,"f":2.5,"inf":null,"zero":-0})"},
        {CJsonLine().Add("chip", CJsonLine().Add("size", 8192).Add("page", CJsonLine())).Add("n", 1),
         R"({"chip":{"size":8192,"page":{}},"n":1})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line.Text(), c.text);
}

// The number of replacement characters matters as much as their presence. "\xE2\x82" begins a
// valid three-byte character, so the cut gives one replacement and the 'A' after it survives. In
// "\xE0\x80\xAF" the second byte cannot follow the first, so the three bytes are replaced one by
// one.
TEST(JsonLineTest, EscapesStringsAndKeepsThemValidUtf8) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct Case {
        // May hold null bytes, which is why one row passes an explicit length of 4; without it the
        // text would end at the first byte.
        std::string value;
        std::string written;  // between the quotes
    } cases[] = {
        {"", ""},
        {R"(say "hi")", R"(say \"hi\")"},
        {R"(C:\chips)", R"(C:\\chips)"},
        {"line\nend\ttab\r", R"(line\u000aend\u0009tab\u000d)"},
        {std::string("\0\x01\x1f\x20", 4), R"(\u0000\u0001\u001f )"},
        {"\x7f/", "\x7f/"},
        // Well-formed UTF-8 as it is: two, three and four bytes.
        {"5 \xC2\xB5s, 3 \xE2\x82\xAC, \xF0\x9F\x98\x80", "5 \xC2\xB5s, 3 \xE2\x82\xAC, \xF0\x9F\x98\x80"},
        // Anything else becomes U+FFFD: a byte that starts nothing, a character cut short (once for the
        // bytes that began it), an overlong form, a surrogate, a code point beyond U+10FFFF.
        {"a\xFF" "b", "a" + replacement + "b"},
        {"\x80", replacement},
        {"\xC3", replacement},
        {"\xE2\x82" "A", replacement + "A"},
        {"\xF0\x9F\x98", replacement},
        {"\xC0\xAF", replacement + replacement},
        {"\xE0\x80\xAF", replacement + replacement + replacement},
        {"\xF0\x80\x80\xAF", replacement + replacement + replacement + replacement},
        {"\xED\xA0\x80", replacement + replacement + replacement},
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
        {"\xED\x9F\xBF\xF4\x8F\xBF\xBF", "\xED\x9F\xBF\xF4\x8F\xBF\xBF"},  // just below each limit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CJsonLine().Add("s", c.value).Text(), R"({"s":")" + c.written + R"("})") << c.written;
        // Keys go through the same escaping as values, so each row is checked in both places.
        EXPECT_EQ(CJsonLine().AddNull(c.value).Text(), R"({")" + c.written + R"(":null})") << c.written;
    }
}

// A script reads back exactly the double that was measured, from the shortest text that gives it.
TEST(JsonLineTest, DoublesReadBackExactly) {
    // The texts show that digits are not fixed in number: a third needs 16 significant digits,
    // 2.5024437927663734 needs 17, and 0.1 just one. Large whole numbers stay plain at 1000000 but
    // switch to an exponent by 1e21.
    const struct Case {
        double value;
        std::string text;
    } cases[] = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {512 * 5.0 / 1023.0, "2.5024437927663734"},
        {-1234.5, "-1234.5"},
        {1e6, "1000000"},  // a frequency in hertz reads as one
        {9007199254740991.0, "9007199254740991"},
        {9007199254740992.0, "9007199254740992"},
        {1e21, "1e+21"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        const std::string line = CJsonLine().Add("v", c.value).Text();
        // Must stop on a mismatch, since the expected text, not the written line, is what gets
        // parsed below; the two are interchangeable only once this holds.
        ASSERT_EQ(line, R"({"v":)" + c.text + "}");
        double readBack = 0.0;
        // std::from_chars ignores the locale and gives the nearest double, so a difference
        // afterwards comes from the text itself.
        std::from_chars(c.text.data(), c.text.data() + c.text.size(), readBack);
        // Comparing bit patterns demands the identical double, down to the last bit and the sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(readBack), std::bit_cast<std::uint64_t>(c.value)) << c.text;
    }
}

}  // namespace
