/*
 * Turns meter's arguments into an action, a port and an error text, and builds the help text. The
 * shared command-line reader splits the arguments; ReadMeterOptions then resolves the port, for a
 * run only.
 */
#include "control/meter_options.h"

#include <string_view>

namespace control {

namespace {

constexpr std::string_view kPortOption = "port";

}  // namespace

std::string PortFromCommandLine(const std::string& value, const std::filesystem::path& currentFolder) {
    if (value.empty()) return {};
    // "ttyUSB0" and "/dev/ttyUSB0" pass unchanged. "../dev/ttyUSB0" taken from /tmp becomes
    // "/dev/ttyUSB0". The path is tidied as text only, so the device need not exist and links are
    // not followed.
    if (value.find('/') == std::string::npos || value.front() == '/') return value;
    return (currentFolder / value).lexically_normal().string();
}

MeterOptions ReadMeterOptions(std::span<const std::string> arguments, const std::filesystem::path& currentFolder) {
    const cli::CommandLine commandLine = cli::ReadCommandLine(arguments, std::span(&kPortOption, 1));
    MeterOptions options{commandLine.action, {}, commandLine.error};
    // Help, version and errors leave before the port is looked at, with the reader's error text
    // carried along.
    if (options.action != cli::CommandAction::Run) return options;
    if (const std::optional<std::string> value = commandLine.Value(kPortOption)) {
        options.port = PortFromCommandLine(*value, currentFolder);
        // An empty port means the settings file's port, so an empty value has to become an error
        // here or it would be silently ignored.
        if (options.port.empty()) {
            options.action = cli::CommandAction::Error;
            options.error = "option '--port' needs a device, for example /dev/ttyUSB0";
        }
    }
    return options;
}

std::string MeterHelpText(const std::filesystem::path& settingsFile) {
    // Written by hand: a change to the options read above has to be made here as well.
    return "Usage: meter [OPTION]...\n"
           "Drives the bench instrument over a serial port: frequency response (AFM), frequency counter (FREQ),\n"
           "serial-EEPROM programmer (PROG) and firmware upgrade.\n"
           "\n"
           "  -h, --help           show this help and exit\n"
           "  -v, --version        show the version and exit\n"
           "      --port DEVICE    use DEVICE for this run instead of the settings file's Port, which is left\n"
           "                       as it is: a path such as /dev/ttyUSB0, a device name under /dev such as\n"
           "                       ttyUSB0, or COM1 to COM4\n"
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
