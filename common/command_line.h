#pragma once

// The command line of both programs, read without the window system, so that --help and --version answer
// where no display can be opened (over ssh, in a script).

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class CommandAction { Run, Help, Version, Error };

struct CommandLine {
    CommandAction action = CommandAction::Run;
    // The values of the options that take one, by name without the dashes; a later value wins.
    std::map<std::string, std::string, std::less<>> values;
    // For Error: what is wrong, naming the argument.
    std::string error;

    [[nodiscard]] std::optional<std::string> Value(std::string_view name) const;
};

// Reads `arguments`, the program's name first. Understood: -h and --help, -v and --version, and each name in
// `valueOptions` as "--name VALUE" or "--name=VALUE"; "--" ends the options. A request for help or the
// version is answered even beside a mistake (help before version), so that a user who asks gets it.
[[nodiscard]] CommandLine ReadCommandLine(std::span<const std::string> arguments,
                                          std::span<const std::string_view> valueOptions = {});

// `arguments` without the window system's own options (Qt's "-platform offscreen", "-style=Fusion",
// "--reverse", ...), which it takes for itself once it starts. Reading what is left before the window system
// starts lets a mistake be told, and the program end, where no display can be opened.
[[nodiscard]] std::vector<std::string> WithoutWindowSystemOptions(std::span<const std::string> arguments);

// Prints the help or the version that `commandLine` asks for to standard output and gives the exit status;
// nullopt when it asks for neither.
[[nodiscard]] std::optional<int> AnswerHelpOrVersion(const CommandLine& commandLine, std::string_view program,
                                                     std::string_view helpText);

// Prints "<program>: <error>" and where to find help to standard error; gives the exit status of a usage
// error.
[[nodiscard]] int ReportUsageError(std::string_view program, std::string_view error);

}  // namespace cli
