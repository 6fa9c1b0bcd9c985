#pragma once

// Saves of the three kinds of file that the programs replace while they run, each in two versions of
// realistic size, for the kill test: its helper program saves them over and over while the test kills it,
// and the test saves them once to learn what the old and the new file hold.

// Standard
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Project
#include "catalogue/data_chips.h"

namespace killtest {

enum class FileKind {
    Settings,     // meter.ini, one key written as the settings page does
    Catalogue,    // progr.ini, a few hundred chips
    BinaryImage,  // a 64 KiB programmer image saved as .bin
    HexImage,     // the same image saved as .hex
};

inline constexpr std::array kFileKinds = {FileKind::Settings, FileKind::Catalogue, FileKind::BinaryImage,
                                          FileKind::HexImage};

// The kind's file name, which also names it on the helper's command line.
[[nodiscard]] std::string_view FileName(FileKind kind);
[[nodiscard]] std::optional<FileKind> KindOfFile(std::string_view name);

class CFileSaver {
public:
    CFileSaver(FileKind kind, std::filesystem::path file);

    // Writes the old version, including what the settings file holds besides the key that saves change.
    [[nodiscard]] bool Start() const;
    // Saves version 0 (old) or 1 (new) in one write of the program's own save function.
    [[nodiscard]] bool Save(int version) const;

private:
    FileKind m_kind;
    std::filesystem::path m_file;
    std::array<catalogue::CDataChips, 2> m_catalogues;
    std::array<std::vector<std::uint8_t>, 2> m_images;
    std::array<std::string, 2> m_settingValues;
};

}  // namespace killtest
