/*
 * Checks how program arguments become an action, option values and an error text, and which
 * arguments are set aside beforehand for the window system. Two of the tests are tables: a row
 * holds the arguments after the program's name, and the loop puts a name in front, makes one call
 * and compares the result. The remaining test calls the reader without a list of value options, so
 * the --port that the first table accepts is refused there.
 */
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using cli::CommandAction;

// The rows fix which result wins. Help beats version, and it beats a mistake too, yet the error
// text is still filled in: "--bogus --help" gives Help together with "unknown option '--bogus'".
// With two mistakes the earlier one is reported, without its "=1", and a repeated --port keeps the
// last value.
TEST(CommandLine, ReadsHelpVersionValuesAndNamesTheFirstMistake) {
    const struct Case {
        std::vector<std::string> arguments;  // after the program's name
        CommandAction action;
        std::string port;  // the value of --port, "-" when none
        std::string error;
    } cases[] = {
        {{}, CommandAction::Run, "-", ""},
        {{"--port", "/dev/ttyUSB0"}, CommandAction::Run, "/dev/ttyUSB0", ""},
        {{"--port=COM3"}, CommandAction::Run, "COM3", ""},
        {{"--port=a=b"}, CommandAction::Run, "a=b", ""},
        {{"--port", "COM1", "--port", "COM2"}, CommandAction::Run, "COM2", ""},
        {{"--port="}, CommandAction::Run, "", ""},
        {{"-h"}, CommandAction::Help, "-", ""},
        {{"--help"}, CommandAction::Help, "-", ""},
        {{"-v"}, CommandAction::Version, "-", ""},
        {{"--version", "--help"}, CommandAction::Help, "-", ""},
        {{"--bogus", "--help"}, CommandAction::Help, "-", "unknown option '--bogus'"},
        {{"--bogus=1", "-x"}, CommandAction::Error, "-", "unknown option '--bogus'"},
        {{"-port", "COM2"}, CommandAction::Error, "-", "unknown option '-port'"},
        {{"--port"}, CommandAction::Error, "-", "option '--port' needs a value"},
        {{"--help=yes"}, CommandAction::Error, "-", "unknown option '--help'"},
        {{"COM2"}, CommandAction::Error, "-", "unexpected argument 'COM2'"},
        {{"-"}, CommandAction::Error, "-", "unexpected argument '-'"},
        {{"--", "--help"}, CommandAction::Error, "-", "unexpected argument '--help'"},
    };
    // The name is listed without dashes. Listing it lets --port take the next argument or the text
    // after the first '=', so "--port=a=b" yields "a=b".
    const std::string_view valueOptions[] = {"port"};
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"meter"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string shown;
        for (const std::string& argument : arguments) shown += " " + argument;
        SCOPED_TRACE(shown);
        const cli::CommandLine commandLine = cli::ReadCommandLine(arguments, valueOptions);
        EXPECT_EQ(commandLine.action, c.action);
        // An option that was not given turns into "-" here, which keeps it apart from "--port=",
        // where a value is present but empty.
        EXPECT_EQ(commandLine.Value("port").value_or("-"), c.port);
        EXPECT_EQ(commandLine.error, c.error);
    }
}

// COM2 would be a mistake as well once --port takes no value, but the first mistake is the one
// named.
TEST(CommandLine, OptionsOfTheOtherProgramAreUnknown) {
    const std::vector<std::string> arguments{"korvel", "--port", "COM2"};
    const cli::CommandLine commandLine = cli::ReadCommandLine(arguments);
    EXPECT_EQ(commandLine.action, CommandAction::Error);
    EXPECT_EQ(commandLine.error, "unknown option '--port'");
}

// The window system's options are left for it; what is ours is read before it starts.
TEST(CommandLine, WindowSystemOptionsAreLeftOutWithTheirValues) {
    const struct Case {
        std::vector<std::string> arguments;  // after the program's name
        // What must remain, in its original order and without the program's name, which the loop
        // adds to both lists.
        std::vector<std::string> kept;
    } cases[] = {
        {{"-platform", "offscreen", "--bogus"}, {"--bogus"}},
        {{"--platform", "xcb", "--port", "COM2"}, {"--port", "COM2"}},
        {{"-style=Fusion", "-reverse", "--widgetcount", "-stylesheet", "a.qss"}, {}},
        {{"-display", ":1", "-qwindowtitle", "T", "COM2"}, {"COM2"}},
        {{"--port", "COM2", "--", "-platform", "x"}, {"--port", "COM2", "--", "-platform", "x"}},
        {{"-platformx", "--help"}, {"-platformx", "--help"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"meter"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> expected{"meter"};
        expected.insert(expected.end(), c.kept.begin(), c.kept.end());
        // Whole lists are compared, so a value left behind by its option shows: "-display :1
        // -qwindowtitle T COM2" must leave COM2 alone. Names match in full, which keeps
        // "-platformx", and nothing after "--" is removed.
        EXPECT_EQ(cli::WithoutWindowSystemOptions(arguments), expected);
    }
}

}  // namespace
