#include "settings/settings_location.h"

#include "common/base_folders.h"

#include <fcntl.h>
#include <unistd.h>

namespace settings {

namespace {

// The settings file can be written where it is when its folder takes a new file (an atomic save writes one
// beside it), or when the file exists and may be written in place.
bool CanWrite(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ||
           ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

// The running program's executable; "meter" in the current folder when that cannot be read.
std::filesystem::path RunningExecutable() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) executable = std::filesystem::current_path(error) / "meter";
    return executable;
}

}  // namespace

SettingsLocation ChooseSettingsLocation(const ProgramPlace& program, std::string_view xdgConfigHome,
                                        std::string_view home) {
    std::filesystem::path beside = program.executable;
    beside += ".ini";
    const std::filesystem::path configFolder = folders::UserBaseFolder(xdgConfigHome, home, ".config");
    if ((program.besideWritable && !program.installed) || configFolder.empty()) return {beside, {}};
    const std::filesystem::path name = program.executable.filename();
    std::filesystem::path file = configFolder / name / name;
    file += ".ini";
    return {file.lexically_normal(), beside};
}

bool IsInstalledProgram(const std::filesystem::path& executable) {
    const std::filesystem::path folder = executable.parent_path();
    if (!folder.has_parent_path()) return false;
    std::error_code error;
    return std::filesystem::is_directory(folder.parent_path() / folders::INSTALLED_DATA_FOLDER, error);
}

namespace {

SettingsLocation SettingsLocationOf(const std::filesystem::path& executable) {
    std::filesystem::path beside = executable;
    beside += ".ini";
    return ChooseSettingsLocation({executable, IsInstalledProgram(executable), CanWrite(beside)},
                                  folders::EnvironmentValue("XDG_CONFIG_HOME"), folders::EnvironmentValue("HOME"));
}

}  // namespace

SettingsLocation SettingsLocationOfThisProgram() { return SettingsLocationOf(RunningExecutable()); }

SettingsLocation SettingsLocationOfProgramBeside(std::string_view name) {
    return SettingsLocationOf(RunningExecutable().parent_path() / name);
}

}  // namespace settings
