#pragma once

// What meter's command line asks for: help, the version, or a run, perhaps on a port named for that run
// alone (the settings file keeps its own "Port"), perhaps with a settings file of its own (one meter for
// each bench of a PC, each with its file).

#include "common/command_line.h"

#include <filesystem>
#include <span>
#include <string>

namespace control {

struct MeterOptions {
    cli::CommandAction action = cli::CommandAction::Run;
    // The port for this run in the form of the "Port" key; empty to use the settings file's.
    std::string port;
    // The settings file to read and write instead of the one the program finds by itself; empty for that
    // one. A relative path is taken from the current folder. It need not exist (the first save makes it),
    // but its folder must.
    std::filesystem::path settingsFile;
    std::string error;  // for Error
};

[[nodiscard]] MeterOptions ReadMeterOptions(std::span<const std::string> arguments,
                                            const std::filesystem::path& currentFolder);

// The port that "--port VALUE" names, as the "Port" key would hold it, or empty when VALUE names none. A value
// with a slash is a path, and a relative one is taken from the current folder, as any command takes a
// path; a plain name keeps the meaning it has in the settings file (COM1 to COM4, or a device under /dev).
[[nodiscard]] std::string PortFromCommandLine(const std::string& value, const std::filesystem::path& currentFolder);

// The --help text, naming the settings file in use.
[[nodiscard]] std::string MeterHelpText(const std::filesystem::path& settingsFile);

}  // namespace control
