/*
 * Turns the command line's arguments into the options of one run, and builds the help text. The
 * shared reader splits the arguments first; help, version and its own errors return before the
 * checks on the values. For a run the settings file is checked before the port, and the first
 * problem found turns the action into Error with its message. Relative paths are joined to the
 * current folder that the caller passes in.
 */
#include "control/meter_options.h"

#include <string_view>

namespace control {

namespace {

constexpr std::string_view kPortOption = "port";
constexpr std::string_view kSettingsOption = "settings";
constexpr std::string_view kValueOptions[] = {kPortOption, kSettingsOption};

// Why `file` cannot be the settings file, told before the window opens; empty when it can. A file that does
// not exist is made by the first save, as the program's own is; a folder missing on the way to it would
// only fail at that save, with the run's choices lost.
std::string SettingsFileProblem(const std::filesystem::path& file) {
    // With an error code the lookups do not throw: one that fails gives false, so a folder that
    // cannot be examined is reported as not there.
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) return "the settings file " + file.string() + " is a folder";
    const std::filesystem::path folder = file.parent_path();
    if (!std::filesystem::is_directory(folder, error))
        return "there is no folder " + folder.string() + " for the settings file " + file.string();
    return {};
}

}  // namespace

std::string PortFromCommandLine(const std::string& value, const std::filesystem::path& currentFolder) {
    if (value.empty()) return {};
    // "ttyUSB0" and "/dev/ttyUSB0" both come back unchanged.
    if (value.find('/') == std::string::npos || value.front() == '/') return value;
    // From /dev, "./ttyUSB0" becomes "/dev/ttyUSB0". The dots are resolved on the text alone,
    // without following symbolic links.
    return (currentFolder / value).lexically_normal().string();
}

MeterOptions ReadMeterOptions(std::span<const std::string> arguments, const std::filesystem::path& currentFolder) {
    const cli::CommandLine commandLine = cli::ReadCommandLine(arguments, kValueOptions);
    MeterOptions options{commandLine.action, {}, {}, commandLine.error};
    // Help names the file given, so it is read for help as well.
    const std::optional<std::string> settingsFile = commandLine.Value(kSettingsOption);
    // Joining keeps an absolute name as it is. An empty name is not joined, since that would name
    // the current folder itself.
    if (settingsFile && !settingsFile->empty())
        options.settingsFile = (currentFolder / *settingsFile).lexically_normal();
    if (options.action != cli::CommandAction::Run) return options;
    if (settingsFile) {
        // Emptiness is tested first, so the missing name gets its own message instead of one about
        // a folder.
        options.error = settingsFile->empty() ? "option '--settings' needs a file, for example bench-2.ini"
                                              : SettingsFileProblem(options.settingsFile);
        if (!options.error.empty()) {
            options.action = cli::CommandAction::Error;
            return options;
        }
    }
    if (const std::optional<std::string> value = commandLine.Value(kPortOption)) {
        // The result is empty only for an empty value, which is therefore an error here, while
        // leaving the option out keeps the port empty without one.
        options.port = PortFromCommandLine(*value, currentFolder);
        if (options.port.empty()) {
            options.action = cli::CommandAction::Error;
            options.error = "option '--port' needs a device, for example /dev/ttyUSB0";
        }
    }
    return options;
}

std::string MeterHelpText(const std::filesystem::path& settingsFile) {
    return "Usage: meter [OPTION]...\n"
           "Drives the bench instrument over a serial port: frequency response (AFM), frequency counter (FREQ),\n"
           "serial-EEPROM programmer (PROG) and firmware upgrade.\n"
           "\n"
           "  -h, --help           show this help and exit\n"
           "  -v, --version        show the version and exit\n"
           "      --port DEVICE    use DEVICE for this run instead of the settings file's Port, which is left\n"
           "                       as it is: a path such as /dev/ttyUSB0, a device name under /dev such as\n"
           "                       ttyUSB0, or COM1 to COM4\n"
           "      --settings FILE  read and save the settings in FILE instead of the file named below, for\n"
           "                       example one file for each bench; the first save makes FILE, in a folder\n"
           "                       that must exist\n"
           "\n"
           "Qt's own options (for example -platform offscreen) are understood as well.\n"
           "\n"
           "Settings file: " +
           settingsFile.string() +
           "\n"
           "The chip catalogue progr.ini is read from the current folder, else from $XDG_DATA_HOME/meter\n"
           "(~/.local/share/meter), else from <prefix>/share/instrument-suite as installed.\n";
}

}  // namespace control
