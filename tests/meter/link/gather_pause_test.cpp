// project
#include "link/gather_pause.h"

// standard
#include <chrono>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using commlink::GatherPause;
using commlink::MAX_GATHER;

// At 115200 baud a byte takes at least 86 us.
constexpr std::chrono::microseconds kByte{86};

TEST(GatherPause, WaitsOnlyForALineThatBringsBytesAtItsOwnPace) {
    // The rows fit the smaller of missing * byteTime and MAX_GATHER, with zero where waiting gains
    // nothing. 58 bytes need 58 * 86 = 4988 us, which fits in 5000 us, so the line is keeping its
    // own pace. 40 bytes would need 3440 us but came within 100 us: a burst, so no pause. Ten
    // missing bytes give 860 us.
    struct Case {
        const char* what;
        std::size_t received;
        std::chrono::microseconds sinceLastRead;
        std::uint16_t missing;
        std::chrono::microseconds byteTime;
        std::chrono::microseconds pause;
    } cases[] = {
        {"one byte of a long reply", 1, 90us, 1023, kByte, MAX_GATHER},
        {"the bytes a pause gathered", 58, 5000us, 500, kByte, MAX_GATHER},
        {"the last bytes take less than the longest pause", 1, 90us, 10, kByte, 10 * kByte},
        {"the reply is complete", 1, 90us, 0, kByte, 0us},
        {"more than the line could bring: a burst", 40, 100us, 900, kByte, 0us},
        {"a simulated line without pacing", 1024, 10us, 0, kByte, 0us},
        {"nothing was read", 0, 90us, 1023, kByte, 0us},
        {"no speed known", 1, 90us, 1023, 0us, 0us},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GatherPause(c.received, c.sinceLastRead, c.missing, c.byteTime), c.pause) << c.what;
    }
}

}  // namespace
