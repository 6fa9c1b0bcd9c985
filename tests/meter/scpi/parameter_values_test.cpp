/*
 * Checks how parameter text becomes a value: ParseMessage turns each text into a parameter, which
 * FrequencyHz or Seconds reads as a number in the base unit or refuses with an error code. The
 * block test goes the other way, from bytes through FormatBlock and back through the parser.
 */
#include "scpi/parameter_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scpi {
namespace {

struct Case {
    const char* parameter;
    double value;
    int error;  // 0 when value is the outcome
};

using Reader = std::optional<double> (*)(const Parameter&, Error&);

// The parse itself must succeed, so an expected code can only come from the reader. A failed
// ASSERT leaves this function, and the cases after it go unchecked.
void ExpectValues(Reader read, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const auto units = ParseMessage(std::string("X ") + c.parameter);
        ASSERT_EQ(units.size(), 1U) << c.parameter;
        ASSERT_FALSE(units[0].error) << c.parameter;
        Error error;
        const std::optional<double> value = read(units[0].unit.parameters.at(0), error);
        if (c.error == 0) {
            ASSERT_TRUE(value) << c.parameter;
            // Scaling by a suffix may round, so a few units in the last place are allowed.
            EXPECT_DOUBLE_EQ(*value, c.value) << c.parameter;
        } else {
            EXPECT_FALSE(value) << c.parameter;
            EXPECT_EQ(error.code, c.error) << c.parameter;
        }
    }
}

// M or MA alone means mega here, so 2MA is 2e6, while MS is refused.
TEST(ParameterValues, FrequencyWithItsSuffix) {
    ExpectValues(FrequencyHz, {
                                  {"10.7M", 10.7e6, 0},
                                  {"10.7 mhz", 10.7e6, 0},
                                  {"2MA", 2e6, 0},
                                  {"455 kHz", 455e3, 0},
                                  {"3K", 3e3, 0},
                                  {"1.5GHZ", 1.5e9, 0},
                                  {"2 g", 2e9, 0},
                                  {"100Hz", 100, 0},
                                  {"1e3", 1e3, 0},
                                  {"-5", -5, 0},
                                  {"#HFF", 255, 0},
                                  {"10MS", 0, INVALID_SUFFIX},
                                  {"1 XYZ", 0, INVALID_SUFFIX},
                                  {"MAX", 0, DATA_TYPE_ERROR},
                                  {"\"1\"", 0, DATA_TYPE_ERROR},
                                  {"#11A", 0, DATA_TYPE_ERROR},
                              });
}

// M needs its S here: 10MS is 0.01, but 10M is refused.
TEST(ParameterValues, SecondsWithTheirSuffix) {
    ExpectValues(Seconds, {
                              {"10MS", 0.01, 0},
                              {"10 ms", 0.01, 0},
                              {"0.1", 0.1, 0},
                              {"1S", 1, 0},
                              {"100US", 1e-4, 0},
                              {"10M", 0, INVALID_SUFFIX},
                              {"1 HZ", 0, INVALID_SUFFIX},
                              {"MIN", 0, DATA_TYPE_ERROR},
                          });
}

TEST(ParameterValues, BlockHeaderGivesTheLengthsDigits) {
    const struct {
        std::size_t size;
        const char* header;
    } cases[] = {{0, "#10"}, {5, "#15"}, {256, "#3256"}, {65536, "#565536"}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(c.size);
        // Seven is odd, so 256 bytes in a row take every value once, including ';', quotes and
        // newline, which must not end the block.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
        const std::string block = FormatBlock(bytes);
        // Without the payload only the header is left: for 256 bytes, '#', then 3 as the count of
        // length digits, then 256.
        EXPECT_EQ(block.substr(0, block.size() - c.size), c.header);
        // What the server sends, its parser reads back.
        const auto units = ParseMessage("X " + block);
        ASSERT_EQ(units.size(), 1U);
        ASSERT_FALSE(units[0].error);
        EXPECT_EQ(units[0].unit.parameters.at(0).text, std::string(bytes.begin(), bytes.end()));
    }
}

}  // namespace
}  // namespace scpi
