#pragma once

// Makes a folder the working folder for as long as the object lives (the PROG page reads its catalogue
// from the working folder).

// Standard
#include <filesystem>
#include <system_error>

namespace testsupport {

class CWorkingFolder {
public:
    explicit CWorkingFolder(const std::filesystem::path& folder) : m_before(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CWorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(m_before, ignored);
    }
    CWorkingFolder(const CWorkingFolder&) = delete;
    CWorkingFolder& operator=(const CWorkingFolder&) = delete;

private:
    std::filesystem::path m_before;
};

}  // namespace testsupport
