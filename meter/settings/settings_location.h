#pragma once

// Where the running program keeps its settings file.
//
// The file lies beside the executable, named after it ("/opt/bench/mymeter" uses "/opt/bench/mymeter.ini"),
// wherever that place can be written: a program copied to a folder of the user's keeps everything in that
// folder. An installed program (/usr/bin/meter) cannot write there, so each user's settings go to the user's
// configuration folder instead, "$XDG_CONFIG_HOME/<name>/<name>.ini" (~/.config/meter/meter.ini). A file
// found beside such an executable is an administrator's preset: it is read as the starting values until the
// user's own file exists, and never written.

#include <filesystem>
#include <string_view>

namespace settings {

struct SettingsLocation {
    std::filesystem::path file;  // read and written
    // Read instead of `file` while `file` does not exist; empty when there is none. When set, `file` lies
    // in the user's configuration folder.
    std::filesystem::path startingFile;
};

// The rule, apart from the system: `executable` is the running program's path, `besideWritable` whether
// its settings file beside it can be written, `xdgConfigHome` and `home` the environment's values (empty
// when unset). A relative XDG_CONFIG_HOME is ignored, as the base-directory rules ask; with neither an
// absolute XDG_CONFIG_HOME nor an absolute HOME there is no other place, and the file stays beside the
// executable.
[[nodiscard]] SettingsLocation ChooseSettingsLocation(const std::filesystem::path& executable, bool besideWritable,
                                                      std::string_view xdgConfigHome, std::string_view home);

// The location for this process: its executable from /proc/self/exe, the place beside it tested for
// writing as this user, the environment read.
[[nodiscard]] SettingsLocation SettingsLocationOfThisProgram();
// The settings of the program `name` installed beside the running one, found as that program finds them: the
// command line uses meter's settings, not a file of its own.
[[nodiscard]] SettingsLocation SettingsLocationOfProgramBeside(std::string_view name);

}  // namespace settings
