#pragma once

// Where the running program keeps its settings file.
//
// An installed program (one with "<prefix>/share/instrument-suite/" beside its "<prefix>/bin/", as the
// package and `cmake --install` lay it out) keeps each user's settings in the user's configuration folder,
// "$XDG_CONFIG_HOME/<name>/<name>.ini" (~/.config/meter/meter.ini), root's included: root may write to
// /usr/bin, but a file there would outlive the package and be every user's starting values. A file found
// beside such an executable is an administrator's preset: it is read as the starting values until the
// user's own file exists, and never written.
//
// Any other copy (a build folder, a folder of the user's, a stick) keeps its file beside the executable,
// named after it ("/opt/bench/mymeter" uses "/opt/bench/mymeter.ini"), wherever that place can be written,
// so that everything stays in that folder; where it cannot, it goes to the configuration folder as above.

#include <filesystem>
#include <string_view>

namespace settings {

struct SettingsLocation {
    std::filesystem::path file;  // read and written
    // Read instead of `file` while `file` does not exist; empty when there is none. When set, `file` lies
    // in the user's configuration folder.
    std::filesystem::path startingFile;
};

// How the running program lies, as the rule needs it.
struct ProgramPlace {
    std::filesystem::path executable;
    bool installed = false;       // in an installed layout (see IsInstalledProgram)
    bool besideWritable = false;  // its settings file beside it can be written by this user
};

// The rule, apart from the system: `xdgConfigHome` and `home` are the environment's values (empty when
// unset). A relative XDG_CONFIG_HOME is ignored, as the base-directory rules ask; with neither an absolute
// XDG_CONFIG_HOME nor an absolute HOME there is no other place, and the file stays beside the executable.
[[nodiscard]] SettingsLocation ChooseSettingsLocation(const ProgramPlace& program, std::string_view xdgConfigHome,
                                                      std::string_view home);

// Whether `executable` is installed: "<prefix>/share/instrument-suite/" is a folder beside its own folder.
[[nodiscard]] bool IsInstalledProgram(const std::filesystem::path& executable);

// The location for this process: its executable from /proc/self/exe, the place beside it tested for
// writing as this user, the environment read.
[[nodiscard]] SettingsLocation SettingsLocationOfThisProgram();
// The settings of the program `name` installed beside the running one, found as that program finds them: the
// command line uses meter's settings, not a file of its own.
[[nodiscard]] SettingsLocation SettingsLocationOfProgramBeside(std::string_view name);

}  // namespace settings
