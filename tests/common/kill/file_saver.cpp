#include "common/kill/file_saver.h"

// Project
#include "catalogue/catalogue_file.h"
#include "programmer/buffer_file.h"
#include "settings/profile.h"
#include "support/chip_catalogue.h"

// Standard
#include <utility>

namespace killtest {

namespace {

constexpr std::size_t kImageSize = 64 * 1024;
constexpr int kSettingSections = 40;

// Chips whose names, count and sizes differ between the versions, so that the new file is longer.
catalogue::CDataChips VersionCatalogue(int version) {
    std::vector<testsupport::CatalogueChip> chips;
    const int count = 300 + 40 * version;
    for (int index = 0; index < count; ++index) {
        chips.push_back({"V" + std::to_string(version) + " chip " + std::to_string(index),
                         static_cast<std::uint32_t>(256u << ((index + version) % 8))});
    }
    return testsupport::MakeCatalogue(chips);
}

std::vector<std::uint8_t> VersionImage(int version) {
    std::vector<std::uint8_t> image(kImageSize);
    std::uint32_t state = 0x2545F491u + static_cast<std::uint32_t>(version);
    for (std::uint8_t& byte : image) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return image;
}

}  // namespace

std::string_view FileName(FileKind kind) {
    switch (kind) {
    case FileKind::Settings: return "meter.ini";
    case FileKind::Catalogue: return catalogue::CATALOGUE_FILE_NAME;
    case FileKind::BinaryImage: return "image.bin";
    case FileKind::HexImage: return "image.hex";
    }
    return {};
}

std::optional<FileKind> KindOfFile(std::string_view name) {
    for (const FileKind kind : kFileKinds) {
        if (FileName(kind) == name) return kind;
    }
    return std::nullopt;
}

CFileSaver::CFileSaver(FileKind kind, std::filesystem::path file)
    : m_kind(kind),
      m_file(std::move(file)),
      m_catalogues{VersionCatalogue(0), VersionCatalogue(1)},
      m_images{VersionImage(0), VersionImage(1)},
      // The new value is longer than the old one, so a file cut short or written over in place shows.
      m_settingValues{std::string(64, 'o'), std::string(1500, 'n')} {}

bool CFileSaver::Start() const {
    if (m_kind == FileKind::Settings) {
        // A few KiB of the other settings around the key that the saves change.
        const settings::CProfile profile(m_file);
        for (int section = 0; section < kSettingSections; ++section) {
            const std::string name = "Page" + std::to_string(section);
            if (profile.WriteInt(name, "Range", section) || profile.WriteString(name, "Title", name + " title"))
                return false;
        }
    }
    return Save(0);
}

bool CFileSaver::Save(int version) const {
    switch (m_kind) {
    case FileKind::Settings:
        return !settings::CProfile(m_file).WriteString("Page7", "Comment", m_settingValues.at(version));
    case FileKind::Catalogue: return catalogue::StoreCatalogueFile(m_file, m_catalogues.at(version)).ok;
    case FileKind::BinaryImage:
    case FileKind::HexImage: return programmer::SaveBufferFile(m_file, m_images.at(version)).ok;
    }
    return false;
}

}  // namespace killtest
