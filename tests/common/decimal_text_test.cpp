// Project
#include "common/decimal_text.h"
#include "support/comma_locale.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct LeadingCase {
    std::string text;
    double value;
};

// Text without a number gives 0.0, the same result as a real zero, so a caller cannot tell the two
// apart from the value.
TEST(DecimalTextTest, ReadsTheLeadingNumberWithAFullStop) {
    // Enough zeros to leave a double's range of about 1e308 by digits alone. The exponent has to
    // be weighed together with them: 400 zeros after the point, then "1e800", come to 1e399 and
    // read as infinity, while "1", 400 zeros and "e-800" make 1e-400, which reads as 0.
    const std::string manyZeros(400, '0');
    const LeadingCase cases[] = {
        {"1.0", 1.0},
        {"2.5", 2.5},
        {" \t2.5 times", 2.5},
        {"-0.5", -0.5},
        {"+3", 3.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"2,5", 2.0},  // a comma ends the number whatever the locale
        {"1e-1", 0.1},
        {"1E2x", 100.0},
        {"2e", 2.0},
        {"2e+", 2.0},
        {"2.5V", 2.5},
        // Beyond a double's range: huge or tiny by the place of the first significant digit.
        {"1e999", kInfinity},
        {"-1e999", -kInfinity},
        {"1e-999", 0.0},
        {"1" + manyZeros, kInfinity},
        {"0." + manyZeros + "1", 0.0},
        {"0." + manyZeros + "1e800", kInfinity},
        {"1" + manyZeros + "e-800", 0.0},
        // No number at all.
        {"", 0.0},
        {".", 0.0},
        {"-", 0.0},
        {"abc", 0.0},
        {"inf", 0.0},
        {"nan", 0.0},
        {"e5", 0.0},
    };
    for (const LeadingCase& c : cases) {
        // The comparison is exact, so "1e-1" must give the very double that 0.1 does. The message
        // is cut to 20 characters to keep the 400-digit texts readable.
        EXPECT_EQ(text::LeadingDecimal(c.text), c.value) << '"' << c.text.substr(0, 20) << '"';
    }
}

// The C locale's printf is the reference for the fixed form.
TEST(DecimalTextTest, FixedFormMatchesPrintfInTheCLocale) {
    // Several values probe rounding: 0.25 is an exact tie at one decimal, 0.35 is stored just
    // below its decimal value and 0.05 just above, and 4.999999 carries over to 5.0.
    const double values[] = {0.0, 1.0, 2.5, 0.25, 0.35, 0.05, 512 * 5.0 / 1023.0, 65535 * 5.0 / 1023.0, 4.999999,
                             -1.25, 123456789.987654321, 1e300};
    for (const double value : values) {
        for (const int decimals : {0, 1, 6}) {
            // The longest text is 1e300 with six decimals: 301 digits, the point and six more, 308
            // characters before the terminating null.
            char expected[512];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            EXPECT_EQ(text::FixedDecimals(value, decimals), expected) << value << " with " << decimals;
        }
    }
}

// Bit 31 decides the sign: 2147483648 becomes -2147483648. Higher bits are dropped, so -3999999525
// plus 4294967296 gives 294967771.
TEST(DecimalTextTest, IntegersAreTheirLow32BitsSigned) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "0"},
        {703'125, "703125"},
        {-5'482, "-5482"},
        {2'147'483'647, "2147483647"},
        {2'147'483'648, "-2147483648"},
        {4'294'967'295, "-1"},
        {4'294'967'296 + 5, "5"},
        {-3'999'999'525, "294967771"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(text::SignedLow32Decimal(value), text) << value;
}

TEST(DecimalTextTest, CommaLocaleChangesNothing) {
    const testsupport::CommaLocale locale;
    if (!locale.Name()) GTEST_SKIP() << testsupport::NO_COMMA_LOCALE;
    char printed[32];
    std::snprintf(printed, sizeof printed, "%f", 2.5);
    // Proves that the comma locale is really in force; without this the checks below would pass
    // even if the functions depended on the locale.
    ASSERT_STREQ(printed, "2,500000") << "the locale " << *locale.Name() << " does not reach printf";

    EXPECT_EQ(text::FixedDecimals(512 * 5.0 / 1023.0, 6), "2.502444");
    EXPECT_EQ(text::FixedDecimals(1.0, 1), "1.0");
    EXPECT_EQ(text::LeadingDecimal("2.5"), 2.5);
    EXPECT_EQ(text::LeadingDecimal("2,5"), 2.0);
    EXPECT_EQ(text::SignedLow32Decimal(1'234'567), "1234567");
}

}  // namespace
