// What the user reads when the port does not open or the instrument stays silent: the system's text, the
// port, and the next step.

// Project
#include "link/port_advice.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace commlink {
namespace {

// Covers missing, forbidden and busy ports. When port and device are the same path, the text names
// it once; otherwise the device follows in brackets. For EACCES the group in the adduser command
// comes from accessProblem, so "not in group uucp" gives uucp, and an empty problem falls back to
// dialout.
TEST(PortAdvice, AFailedOpenNamesThePortAndTheNextStep) {
    const struct Case {
        int error;
        const char* port;
        const char* device;
        const char* accessProblem;
        std::vector<std::string> parts;  // each found in the text, after the system's text that starts it
    } cases[] = {
        {ENOENT, "COM9", "/dev/ttyS8", "", {"COM9 (/dev/ttyS8)", "Plug in the adapter", "Config"}},
        {ENOENT, "/work/link", "/work/link", "", {"no serial port /work/link.", "Config"}},
        {ENOENT, "COM0", "", "", {"COM0 names no serial port", "Config"}},
        {EACCES, "/dev/ttyUSB0", "/dev/ttyUSB0", "not in group dialout",
         {"may not open /dev/ttyUSB0", "group dialout", "sudo adduser $USER dialout", "log out and in again"}},
        {EACCES, "COM1", "/dev/ttyS0", "not in group uucp", {"COM1 (/dev/ttyS0)", "sudo adduser $USER uucp"}},
        {EACCES, "COM1", "/dev/ttyS0", "", {"group dialout", "sudo adduser $USER dialout"}},
        {EACCES, "COM1", "/dev/ttyS0", "only root may open it", {"only root may open it"}},
        {EBUSY, "COM2", "/dev/ttyS1", "", {"another program has COM2 (/dev/ttyS1) open", "Config"}},
    };
    for (const Case& c : cases) {
        const std::string text = OpenFailureText(c.error, c.port, c.device, c.accessProblem);
        SCOPED_TRACE(text);
        // rfind with position 0 can match only at the very start, so this is a starts-with test.
        // The expected text comes from strerror because the wording belongs to the system.
        EXPECT_EQ(text.rfind(std::strerror(c.error), 0), 0u);
        for (const std::string& part : c.parts) EXPECT_NE(text.find(part), std::string::npos) << part;
    }
}

TEST(PortAdvice, ALostLinkSaysWhatCameAndWhatToCheck) {
    // Silence and a wrong answer differ in the opening sentence, but both must send the user to
    // the cable, the power and Connect.
    for (const LinkLoss why : {LinkLoss::NoAnswer, LinkLoss::WrongAnswer}) {
        const std::string text = LinkLostAdvice(why, "ttyUSB0");
        SCOPED_TRACE(text);
        EXPECT_EQ(text.rfind(why == LinkLoss::NoAnswer ? "No answer on ttyUSB0." : "Wrong answer on ttyUSB0.", 0), 0u);
        for (const char* part : {"cable", "power", "Connect"})
            EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    // A vanished device is compared whole, as its advice is to plug the adapter in again rather
    // than to check the line.
    EXPECT_EQ(LinkLostAdvice(LinkLoss::DeviceGone, "ttyUSB0"),
              "ttyUSB0 went away: adapter pulled out or device off. Plug it in again, then press Connect.");
}

// The same advice is reused for the command line, which has no Connect button or Config dialog.
// Only the closing instruction changes: "press Connect" becomes "run the command again", and the
// choice of another port points to --port. The cause in front must stay as it was.
TEST(PortAdvice, TheCommandLineIsToldItsOwnNextStep) {
    EXPECT_EQ(AdviceForCommandLine(LinkLostAdvice(LinkLoss::DeviceGone, "ttyUSB0")),
              "ttyUSB0 went away: adapter pulled out or device off. Plug it in again, then run the command again.");
    EXPECT_EQ(AdviceForCommandLine(OpenFailureText(EBUSY, "COM1", "/dev/ttyS0", "")),
              std::string(std::strerror(EBUSY)) +
                  ": another program has COM1 (/dev/ttyS0) open. Close it, or choose another port with --port.");
}

}  // namespace
}  // namespace commlink
