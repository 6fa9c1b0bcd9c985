/*
 * Checks how the command line becomes a port, a settings file and an action, using tables of cases
 * that are each run under a trace naming an argument. The current folder is passed in as a
 * parameter, so results do not depend on where the test is started. Port paths are worked out as
 * text against an invented folder, while the settings file cases need a real temporary one,
 * because there the existence of folders decides the outcome.
 */
#include "control/meter_options.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace {

using cli::CommandAction;

// A slash makes the value a path, joined to the current folder and normalised, so "../pty/a" drops
// "bench"; without one it is a device name and stays as given, as do an absolute path and an empty
// value.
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
        // An error text is there exactly when the action is Error, so Help after an empty port
        // carries none.
        EXPECT_EQ(options.error.empty(), c.action != CommandAction::Error);
    }
}

// A settings file of the run's own: a file that does not exist is made by the first save, but a folder that
// does not exist is told at once; help names the file even where the run would refuse it.
TEST(MeterOptions, SettingsFileIsTakenFromTheCurrentFolderAndItsFolderMustExist) {
    testsupport::TempFolder folder;
    // Serves two cases: as the existing parent of a file not yet made, and as a folder wrongly
    // given for the file itself. "gone" is never created.
    std::filesystem::create_directory(folder / "bench-2");
    const std::string here = folder.Path().string();
    const struct Case {
        std::vector<std::string> arguments;
        CommandAction action;
        std::string settingsFile;
        std::string error;
    } cases[] = {
        {{"meter", "--settings", "bench-2/meter.ini"}, CommandAction::Run, here + "/bench-2/meter.ini", ""},
        {{"meter", "--settings=" + here + "/a.ini"}, CommandAction::Run, here + "/a.ini", ""},
        {{"meter", "--settings", "gone/meter.ini"}, CommandAction::Error, here + "/gone/meter.ini",
         "there is no folder " + here + "/gone for the settings file " + here + "/gone/meter.ini"},
        {{"meter", "--settings", "bench-2"}, CommandAction::Error, here + "/bench-2",
         "the settings file " + here + "/bench-2 is a folder"},
        {{"meter", "--settings="}, CommandAction::Error, "", "option '--settings' needs a file, for example bench-2.ini"},
        {{"meter", "--settings", "gone/meter.ini", "--help"}, CommandAction::Help, here + "/gone/meter.ini", ""},
        {{"meter", "--port", "COM2"}, CommandAction::Run, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const control::MeterOptions options = control::ReadMeterOptions(c.arguments, folder.Path());
        EXPECT_EQ(options.action, c.action);
        // Compared as paths, element by element, so the kind of separator does not matter. A
        // refused file is still reported here, and without the option the path is empty.
        EXPECT_EQ(options.settingsFile, std::filesystem::path(c.settingsFile));
        EXPECT_EQ(options.error, c.error);
    }
}

}  // namespace
