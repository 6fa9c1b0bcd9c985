#pragma once

// A settings file in a fresh folder, removed at the end of the test, for the pages' widget tests.

// Project
#include "common/atomic_file.h"
#include "settings/profile.h"
#include "support/temp_folder.h"

// Standard
#include <string>

namespace testsupport {

class SettingsFile {
public:
    // A settings file holding `text`.
    settings::CProfile Profile(const std::string& text) {
        const auto file = m_folder / "meter.ini";
        (void)fileio::WriteFileAtomically(file, text);
        return settings::CProfile(file);
    }
    // The folder that holds it, for other files of the test.
    [[nodiscard]] const TempFolder& Folder() const { return m_folder; }

private:
    TempFolder m_folder;
};

}  // namespace testsupport
