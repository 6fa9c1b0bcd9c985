/*
 * Runs tables of command lines and port values through the option reader, with the current folder
 * passed in as a fixed string, so the results don't depend on where the tests run.
 */
#include "control/meter_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::CommandAction;

// A slash makes the value a path: "serial/by-id" is joined to the folder, while "ttyUSB0" stays as
// it is. "../pty/a" from /home/ann/bench drops "bench" and gives /home/ann/pty/a.
TEST(MeterOptions, PortForThisRunIsANameOrAPathFromTheCurrentFolder) {
    const struct Case {
        const char* value;
        const char* port;
    } cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"ttyUSB0", "ttyUSB0"},
        {"COM3", "COM3"},
        {"./link", "/home/ann/bench/link"},
        {"../pty/a", "/home/ann/pty/a"},
        {"serial/by-id", "/home/ann/bench/serial/by-id"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(control::PortFromCommandLine(c.value, "/home/ann/bench"), c.port);
    }
}

TEST(MeterOptions, AnEmptyPortIsAMistakeThatHelpStillAnswers) {
    const struct Case {
        std::vector<std::string> arguments;
        CommandAction action;
        std::string port;
    } cases[] = {
        {{"meter", "--port", "link"}, CommandAction::Run, "link"},
        {{"meter", "--port="}, CommandAction::Error, ""},
        {{"meter", "--port=", "--help"}, CommandAction::Help, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const control::MeterOptions options = control::ReadMeterOptions(c.arguments, "/home/ann");
        EXPECT_EQ(options.action, c.action);
        EXPECT_EQ(options.port, c.port);
        // Error text must be there exactly when the action is Error, so "--port=" with "--help"
        // has to come back without any.
        EXPECT_EQ(options.error.empty(), c.action != CommandAction::Error);
    }
}

}  // namespace
