/*
 * Turns a program's arguments into an action with option values, and prints the answers that need
 * no window. WithoutWindowSystemOptions can thin out the list first; ReadCommandLine parses a
 * list, and its result feeds AnswerHelpOrVersion or ReportUsageError, which give exit statuses. No
 * state is shared, but both list functions rely on the program's name coming first: the filter
 * keeps it and the parser skips it.
 */
#include "common/command_line.h"

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

constexpr int kUsageErrorStatus = 2;

bool Contains(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The options that Qt's application objects and its X11 platform take from the command line, written with
// one dash or two. Those with a value take it as the next argument, or after '=' where Qt allows that.
constexpr std::string_view kWindowSystemValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "session", "display", "geometry", "name", "title", "visual", "style", "stylesheet"};
constexpr std::string_view kWindowSystemFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
// "style" and "stylesheet" are also in the value list because both spellings are accepted;
// "qmljsdebugger" is recognised only with '='.
constexpr std::string_view kWindowSystemJoinedOptions[] = {"style", "stylesheet", "qmljsdebugger"};

}  // namespace

std::optional<std::string> CommandLine::Value(std::string_view name) const {
    // The map's transparent comparison lets the view be looked up without building a string.
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

CommandLine ReadCommandLine(std::span<const std::string> arguments, std::span<const std::string_view> valueOptions) {
    CommandLine result;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        std::string mistake;
        // No positional arguments are accepted, so everything after "--" is a mistake, as are an
        // empty argument and a lone "-".
        if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
            mistake = "unexpected argument '" + std::string(argument) + "'";
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            help = true;
        } else if (argument == "-v" || argument == "--version") {
            version = true;
        } else {
            const std::size_t equals = argument.find('=');
            // Without '=' the position is npos and the whole argument is the name. Only the first
            // '=' splits: "--name=a=b" gives the value "a=b".
            const std::string_view name = argument.substr(0, equals);
            if (!name.starts_with("--") || !Contains(valueOptions, name.substr(2))) {
                mistake = "unknown option '" + std::string(name) + "'";
            } else if (equals != std::string_view::npos) {
                // "--name=" stores an empty value, which Value() still tells apart from an option
                // that was not given.
                result.values[std::string(name.substr(2))] = std::string(argument.substr(equals + 1));
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like: in "--name --help" the value
                // is "--help" and no help is requested.
                result.values[std::string(name.substr(2))] = arguments[++i];
            } else {
                mistake = "option '" + std::string(name) + "' needs a value";
            }
        }
        // The first mistake is the one reported; the loop goes on so that a later --help or
        // --version is still found.
        if (!mistake.empty() && result.error.empty()) result.error = mistake;
    }
    if (help) {
        result.action = CommandAction::Help;
    } else if (version) {
        result.action = CommandAction::Version;
    } else if (!result.error.empty()) {
        result.action = CommandAction::Error;
    }
    return result;
}

std::vector<std::string> WithoutWindowSystemOptions(std::span<const std::string> arguments) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        if (i == 0 || name.size() < 2 || name.front() != '-') {
            kept.push_back(arguments[i]);
            continue;
        }
        if (name == "--") {
            // The "--" itself is copied too, so that ReadCommandLine still sees where the options
            // end.
            kept.insert(kept.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
            break;
        }
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        const std::size_t equals = name.find('=');
        if (equals != std::string_view::npos) {
            // "-style=Fusion" is dropped, but "-platform=offscreen" stays, since "platform" takes
            // its value only as a separate argument.
            if (!Contains(kWindowSystemJoinedOptions, name.substr(0, equals))) kept.push_back(arguments[i]);
        } else if (Contains(kWindowSystemValueOptions, name)) {
            ++i;  // its value goes with it
        } else if (!Contains(kWindowSystemFlags, name)) {
            kept.push_back(arguments[i]);
        }
    }
    return kept;
}

std::optional<int> AnswerHelpOrVersion(const CommandLine& commandLine, std::string_view program,
                                       std::string_view helpText) {
    if (commandLine.action == CommandAction::Help) {
        std::fwrite(helpText.data(), 1, helpText.size(), stdout);
        return 0;
    }
    if (commandLine.action == CommandAction::Version) {
        std::printf("%.*s %s\n", static_cast<int>(program.size()), program.data(), SUITE_VERSION);
        return 0;
    }
    return std::nullopt;
}

int ReportUsageError(std::string_view program, std::string_view error) {
    // The views need not end in a null character, so each is printed with its length as the
    // precision.
    const int length = static_cast<int>(program.size());
    std::fprintf(stderr, "%.*s: %.*s\nTry '%.*s --help' for more information.\n", length, program.data(),
                 static_cast<int>(error.size()), error.data(), length, program.data());
    return kUsageErrorStatus;
}

}  // namespace cli
