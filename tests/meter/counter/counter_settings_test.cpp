/*
 * Checks that the gate (key Devider) and the input (key Input) survive a trip through the
 * [Counter] section of a settings file. Each test writes a file, loads it, saves the result and
 * compares the whole text, so key order counts too. Writing and saving return an error value, so
 * ASSERT_FALSE means success.
 */
#include "counter/counter_settings.h"

#include "common/atomic_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace counter {
namespace {

// 258 is 0x102, whose low byte 2 is the gate; the absent Input loads as 0. On saving, keys already
// present keep their place and Input is added after them.
TEST(CounterSettings, ReadsLowBytesAndWritesBackInOrderWithTypeUnchanged) {
    testsupport::TempFolder folder;
    const settings::CProfile profile(folder / "meter.ini");
    ASSERT_FALSE(fileio::WriteFileAtomically(profile.File(), "[Counter]\nType=7\nDevider=258\n"));
    CCounterSettings loaded = CCounterSettings::Load(profile);
    EXPECT_EQ(loaded.gateIndex, 2);
    EXPECT_EQ(loaded.inputIndex, 0);
    EXPECT_EQ(loaded.counterType, 7);

    loaded.gateIndex = 3;
    loaded.inputIndex = 1;
    ASSERT_FALSE(loaded.Save(profile));
    EXPECT_EQ(fileio::ReadWholeFile(profile.File()), "[Counter]\nType=7\nDevider=3\nInput=1\n");
}

// Choices that name no gate or input load as the defaults, so that what goes to the instrument and how its
// counts are read agree; the normalised choice is what is written back.
TEST(CounterSettings, ChoicesOutsideTheirRangeLoadAsTheDefault) {
    struct Case {
        const char* text;
        int gate;
        int input;
    };
    // The range is checked after the low byte is taken: 266 gives 10, which is no input, so it
    // becomes 0 while the valid gate 1 beside it stays.
    const Case cases[] = {
        {"Devider=3\nInput=1\n", 3, 1},
        {"Devider=4\nInput=2\n", 0, 0},
        {"Devider=255\nInput=255\n", 0, 0},
        {"Devider=-1\nInput=-1\n", 0, 0},
        {"Devider=1\nInput=266\n", 1, 0},
    };
    testsupport::TempFolder folder;
    const settings::CProfile profile(folder / "meter.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_FALSE(fileio::WriteFileAtomically(profile.File(), std::string("[Counter]\n") + c.text));
        const CCounterSettings loaded = CCounterSettings::Load(profile);
        EXPECT_EQ(loaded.gateIndex, c.gate);
        EXPECT_EQ(loaded.inputIndex, c.input);
        ASSERT_FALSE(loaded.Save(profile));
        // Type is in none of these files, so it is written as 0.
        EXPECT_EQ(fileio::ReadWholeFile(profile.File()), "[Counter]\nDevider=" + std::to_string(c.gate) +
                                                             "\nInput=" + std::to_string(c.input) + "\nType=0\n");
    }
}

}  // namespace
}  // namespace counter
