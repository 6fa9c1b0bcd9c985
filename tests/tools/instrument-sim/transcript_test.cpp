/*
 * Writes a note and three blocks of bytes to a string stream and compares the whole text, which
 * fixes spacing, hex case and line breaks.
 */
#include "instrument-sim/transcript.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(TranscriptTest, EveryByteWithItsTimeAndDirection) {
    std::ostringstream out;
    sim::CTranscript transcript(out);
    transcript.Note("serving on /dev/pts/3", 0ms);
    transcript.Received(std::vector<std::uint8_t>{0x86, 0x00, 0x0A}, 1500us);
    transcript.Sent(std::vector<std::uint8_t>(33, 0xA6), 2s + 250us);
    transcript.Sent(std::vector<std::uint8_t>{}, 3s);
    std::string expected = "    0.000000 --- serving on /dev/pts/3\n"
                           "    0.001500 PC>SIM 86 00 0A\n"
                           "    2.000250 SIM>PC";
    // A line holds 32 bytes, so the 33rd starts a new line with the same time. The empty block at
    // 3 s adds no line.
    for (int byte = 0; byte < 32; ++byte) expected += " A6";
    expected += "\n    2.000250 SIM>PC A6\n";
    EXPECT_EQ(out.str(), expected);
}

}  // namespace
