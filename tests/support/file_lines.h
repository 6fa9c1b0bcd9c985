#pragma once

// A text file's lines as a test reads them back, without their line feeds; none for a file that cannot be read.

// Project
#include "common/atomic_file.h"

// Standard
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> FileLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::istringstream stream(fileio::ReadWholeFile(path).value_or(""));
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

}  // namespace testsupport
