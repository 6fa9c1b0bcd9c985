#include "counter/counter_settings.h"

#include "common/atomic_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace counter {
namespace {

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

}  // namespace
}  // namespace counter
