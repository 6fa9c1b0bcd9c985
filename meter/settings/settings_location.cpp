#include "settings/settings_location.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace settings {

namespace {

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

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

SettingsLocation ChooseSettingsLocation(const std::filesystem::path& executable, bool besideWritable,
                                        std::string_view xdgConfigHome, std::string_view home) {
    std::filesystem::path beside = executable;
    beside += ".ini";
    std::filesystem::path configFolder;
    if (IsAbsolute(xdgConfigHome)) {
        configFolder = xdgConfigHome;
    } else if (IsAbsolute(home)) {
        configFolder = std::filesystem::path(home) / ".config";
    }
    if (besideWritable || configFolder.empty()) return {beside, {}};
    const std::filesystem::path name = executable.filename();
    std::filesystem::path file = configFolder / name / name;
    file += ".ini";
    return {file.lexically_normal(), beside};
}

SettingsLocation SettingsLocationOfThisProgram() {
    const std::filesystem::path executable = RunningExecutable();
    std::filesystem::path beside = executable;
    beside += ".ini";
    return ChooseSettingsLocation(executable, CanWrite(beside), Environment("XDG_CONFIG_HOME"), Environment("HOME"));
}

}  // namespace settings
