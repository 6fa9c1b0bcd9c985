// project
#include "link/line_settings.h"
#include "link/serial_port.h"

// standard
#include <cstdint>

#include <gtest/gtest.h>

namespace {

using commlink::ApplyFraming;

termios RawLine() {
    termios settings{};
    commlink::ApplyRawMode(settings);
    return settings;
}

TEST(LineSettings, FramingSetsParityCharacterSizeAndStopBits) {
    struct Case {
        std::uint8_t parity;
        std::uint8_t dataBits;
        std::uint8_t stopBits;
        tcflag_t expected;
    };
    // Parity runs from 0 to 4: none, odd, even, mark, space. Mark and space both need CMSPAR, and
    // PARODD tells them apart. Stop bits 0 leaves CSTOPB clear, while 1 and 2 both set it.
    const Case cases[] = {
        {0, 8, 0, CS8},
        {1, 8, 0, CS8 | PARENB | PARODD},
        {2, 7, 2, CS7 | PARENB | CSTOPB},
        {3, 6, 0, CS6 | PARENB | CMSPAR | PARODD},
        {4, 5, 1, CS5 | PARENB | CMSPAR | CSTOPB},
    };
    const tcflag_t framingBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.parity} << " " << int{c.dataBits} << " " << int{c.stopBits});
        // Start from the opposite of everything, so that a bit left over shows.
        termios settings = RawLine();
        // With the parity and stop bits already set, the first row passes only if ApplyFraming
        // clears them; merely adding bits would fail.
        settings.c_cflag |= CS5 | PARENB | PARODD | CMSPAR | CSTOPB;
        ASSERT_TRUE(ApplyFraming(settings, c.parity, c.dataBits, c.stopBits));
        EXPECT_EQ(settings.c_cflag & framingBits, c.expected);
        EXPECT_TRUE(settings.c_iflag & INPCK);
    }
}

TEST(LineSettings, FramingTheLineCannotCarryChangesNothing) {
    struct Case {
        std::uint8_t parity;
        std::uint8_t dataBits;
        std::uint8_t stopBits;
    };
    // Each row has one value just out of range: parity 5, data bits 4 and 9, stop bits 3. The
    // untouched flags show that a refusal leaves no half-applied framing behind.
    const Case cases[] = {{5, 8, 0}, {0, 4, 0}, {0, 9, 0}, {0, 8, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.parity} << " " << int{c.dataBits} << " " << int{c.stopBits});
        termios settings = RawLine();
        const tcflag_t before = settings.c_cflag;
        EXPECT_FALSE(ApplyFraming(settings, c.parity, c.dataBits, c.stopBits));
        EXPECT_EQ(settings.c_cflag, before);
        EXPECT_FALSE(settings.c_iflag & INPCK);
    }
}

TEST(LineSettings, SpeedsOutsideTheTerminalTableAreRefused) {
    termios settings = RawLine();
    ASSERT_TRUE(commlink::ApplySpeed(settings, 115200));
    EXPECT_EQ(cfgetospeed(&settings), speed_t{B115200});
    EXPECT_EQ(cfgetispeed(&settings), speed_t{B115200});
    EXPECT_FALSE(commlink::ApplySpeed(settings, 12345));
    EXPECT_FALSE(commlink::ApplySpeed(settings, 0));
    // Neither refusal, for 12345 or for 0, may disturb the speed set before, so a caller can go on
    // using the same settings.
    EXPECT_EQ(cfgetospeed(&settings), speed_t{B115200});
}

}  // namespace
