// Writes one key to its settings file, found as meter finds its own, and prints the file's path; the
// settings tests copy this program to other folders to see where its settings go.

#include "settings/profile.h"
#include "settings/settings_location.h"

#include <cstdio>

int main() {
    const settings::CProfile profile(settings::SettingsLocationOfThisProgram());
    const int runs = profile.GetInt("Probe", "Runs", 0) + 1;
    if (profile.WriteInt("Probe", "Runs", runs)) return 1;
    std::printf("%s\n", profile.File().c_str());
    return 0;
}
