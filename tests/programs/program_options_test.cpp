// The built programs answer their command line as a Linux user expects: help and the version without a
// display, a mistake named on standard error with the status of a usage error and no window.

#include "support/temp_folder.h"

#include "common/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` (shell words) in an environment without a display; `offscreen` gives it
// Qt's offscreen platform, for the cases that reach the window system.
Outcome RunProgram(const std::string& program, const std::string& arguments, bool offscreen) {
    testsupport::TempFolder folder;
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") +
                                (offscreen ? "QT_QPA_PLATFORM=offscreen " : "") + program + " " + arguments + " > " +
                                (folder / "out").string() + " 2> " + (folder / "err").string() + " < /dev/null";
    const int result = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    outcome.out = fileio::ReadWholeFile(folder / "out").value_or("");
    outcome.err = fileio::ReadWholeFile(folder / "err").value_or("");
    return outcome;
}

TEST(ProgramOptions, HelpVersionAndMistakes) {
    const std::string settingsFile = std::string(METER_PROGRAM) + ".ini";
    const struct Case {
        const char* program;
        const char* arguments;
        bool offscreen;
        int status;
        std::string out;  // what standard output holds (a part of it)
        std::string err;  // what standard error starts with
    } cases[] = {
        {METER_PROGRAM, "--help", false, 0, "Usage: meter [OPTION]...\n", ""},
        {METER_PROGRAM, "-h", false, 0, "      --port DEVICE    use DEVICE for this run", ""},
        {METER_PROGRAM, "--help", false, 0, "Settings file: " + settingsFile + "\n", ""},
        {METER_PROGRAM, "--version", false, 0, "meter " SUITE_VERSION "\n", ""},
        {METER_PROGRAM, "-platform offscreen --bogus", false, 2, "",
         "meter: unknown option '--bogus'\nTry 'meter --help' for more information.\n"},
        // Without a display: the mistake, not the window system's failure to start, and no core dump.
        {METER_PROGRAM, "--bogus", false, 2, "",
         "meter: unknown option '--bogus'\nTry 'meter --help' for more information.\n"},
        {METER_PROGRAM, "--port /dev/ttyUSB0 -style=Fusion --reverse COM2", false, 2, "",
         "meter: unexpected argument 'COM2'\n"},
        {KORVEL_PROGRAM, "--bogus", false, 2, "",
         "korvel: unknown option '--bogus'\nTry 'korvel --help' for more information.\n"},
        {METER_PROGRAM, "--port", true, 2, "", "meter: option '--port' needs a value\n"},
        {METER_PROGRAM, "--port=", true, 2, "", "meter: option '--port' needs a device"},
        {METER_PROGRAM, "COM2", true, 2, "", "meter: unexpected argument 'COM2'\n"},
        {METER_PROGRAM, "--settings /tmp/bench-2.ini --help", false, 0, "Settings file: /tmp/bench-2.ini\n", ""},
        {METER_PROGRAM, "--settings /nonexistent/bench-2.ini", false, 2, "",
         "meter: there is no folder /nonexistent for the settings file /nonexistent/bench-2.ini\n"},
        {KORVEL_PROGRAM, "--help", false, 0, "Usage: korvel [OPTION]...\n", ""},
        {KORVEL_PROGRAM, "-v", false, 0, "korvel " SUITE_VERSION "\n", ""},
        {KORVEL_PROGRAM, "--port COM2", true, 2, "", "korvel: unknown option '--port'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
        const Outcome outcome = RunProgram(c.program, c.arguments, c.offscreen);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        if (c.out.empty()) {
            EXPECT_EQ(outcome.out, "");
        } else {
            EXPECT_NE(outcome.out.find(c.out), std::string::npos) << outcome.out;
        }
        if (c.status == 0) {
            EXPECT_EQ(outcome.err, "");
        } else {
            EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
        }
    }
}

}  // namespace
