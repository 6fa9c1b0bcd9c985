#pragma once

// The user's own folders as the XDG base-directory rules name them, for the programs' settings and data.

// Standard
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace folders {

// The environment's value, empty when it is not set.
[[nodiscard]] inline std::string_view EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// `xdgHome` (the value of XDG_CONFIG_HOME or XDG_DATA_HOME) when it is an absolute path, else `home` /
// `underHome` (".config", ".local/share"); a relative value is ignored, as the rules ask. Empty when neither
// is absolute.
[[nodiscard]] inline std::filesystem::path UserBaseFolder(std::string_view xdgHome, std::string_view home,
                                                          std::string_view underHome) {
    const auto absolute = [](std::string_view path) { return !path.empty() && path.front() == '/'; };
    if (absolute(xdgHome)) return std::filesystem::path(xdgHome);
    if (absolute(home)) return std::filesystem::path(home) / underHome;
    return {};
}

// The programs' own folder under an installation's prefix, beside the "<prefix>/bin/" they are installed to:
// the package and `cmake --install` make it, with the starting catalogue in it. A program with this folder
// beside its own is an installed one; a copy in a build folder or on a stick has none.
inline constexpr std::string_view INSTALLED_DATA_FOLDER = "share/instrument-suite";

}  // namespace folders
