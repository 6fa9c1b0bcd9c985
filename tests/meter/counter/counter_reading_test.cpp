// Project
#include "counter/counter_reading.h"
#include "protocol/reply_payloads.h"

// GoogleTest
#include <gtest/gtest.h>

namespace counter {
namespace {

// The count 12345 under every gate and input: the digit display's worked examples read in hertz.
TEST(CounterReadingTest, ACountIsTheFrequencyOfItsGateAndInput) {
    const struct {
        CounterChoices choices;
        double hz;
        const char* text;
    } cases[] = {
        {{0, 0}, 1234.5, "1234.5"},      {{0, 1}, 12345, "12345"},     {{1, 0}, 12345, "12345"},
        {{1, 1}, 123450, "123450"},      {{2, 0}, 123450, "123450"},   {{2, 1}, 1234500, "1234500"},
        {{3, 0}, 1234500, "1234500"},    {{3, 1}, 12345000, "12345000"}, {{3, 7}, 12345000, "12345000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gate " << int(c.choices.gateIndex) << " input " << int(c.choices.inputIndex));
        EXPECT_EQ(CountToHz(12345, c.choices), c.hz);
        EXPECT_EQ(HzText(12345, c.choices), c.text);
    }
    EXPECT_FALSE(CountToHz(12345, {4, 0}));
    EXPECT_EQ(HzText(12345, {4, 0}), "");
}

// The counter's top stands for no frequency under any gate or input; the count below it still does.
TEST(CounterReadingTest, AFullScaleCountIsOverRangeAndNoFrequency) {
    for (const CounterChoices choices : {CounterChoices{0, 0}, CounterChoices{1, 1}, CounterChoices{2, 0},
                                         CounterChoices{3, 1}}) {
        SCOPED_TRACE(testing::Message() << "gate " << int(choices.gateIndex) << " input " << int(choices.inputIndex));
        EXPECT_TRUE(IsOverRange(protocol::COUNT_MAX));
        EXPECT_EQ(CountToHz(protocol::COUNT_MAX, choices), std::nullopt);
        EXPECT_EQ(HzText(protocol::COUNT_MAX, choices), "");
        EXPECT_FALSE(IsOverRange(protocol::COUNT_MAX - 1));
        EXPECT_TRUE(CountToHz(protocol::COUNT_MAX - 1, choices));
    }
    EXPECT_EQ(HzText(protocol::COUNT_MAX - 1, {0, 0}), "1677721.4");
}

}  // namespace
}  // namespace counter
