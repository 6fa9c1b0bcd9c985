// Writes the starting chip catalogue that ships with the programs, or checks that a file equals it.
//
//   make_progr_ini FILE           write the catalogue to FILE
//   make_progr_ini --check FILE   exit 0 when FILE holds exactly the catalogue written here
//
// The chips are common 8-pin serial EEPROMs in the instrument's socket, with figures from their makers' data
// sheets. 24Cxx: pins 1-3 A0-A2, 4 GND, 5 SDA, 6 SCL, 7 WP, 8 VCC. 93Cxx: 1 CS, 2 SK, 3 DI, 4 DO, 5 GND,
// 6 ORG, 8 VCC. The 16-bit Microwire entries also power ORG (pin 6), which selects 16-bit words. A 24C512 has
// 65536 bytes, one more than the chip size can hold, so it is not listed.

#include "common/atomic_file.h"
#include "catalogue/block_rules.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/data_chips.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

using catalogue::CDataChips;

struct I2cChip {
    const char* name;
    std::uint32_t length;
    std::uint8_t writeBufferSize;
};

struct MicrowireChip {
    const char* name;
    std::uint8_t typeCode;
    std::uint32_t length;
    std::uint8_t addressBits;
};

constexpr I2cChip I2C_CHIPS[] = {
    {"24C01", 128, 8},    {"24C02", 256, 8},    {"24C04", 512, 16},     {"24C08", 1024, 16},    {"24C16", 2048, 16},
    {"24C32", 4096, 32},  {"24C64", 8192, 32},  {"24C128", 16384, 64},  {"24C256", 32768, 64},
};

constexpr std::uint8_t MW8 = catalogue::CHIP_TYPE_MICROWIRE_8;
constexpr std::uint8_t MW16 = catalogue::CHIP_TYPE_MICROWIRE_16;

constexpr MicrowireChip MICROWIRE_CHIPS[] = {
    {"93C46 (8 bit)", MW8, 128, 7},   {"93C46 (16 bit)", MW16, 128, 6},  {"93C56 (8 bit)", MW8, 256, 9},
    {"93C56 (16 bit)", MW16, 256, 8}, {"93C66 (8 bit)", MW8, 512, 9},    {"93C66 (16 bit)", MW16, 512, 8},
    {"93C76 (8 bit)", MW8, 1024, 11}, {"93C76 (16 bit)", MW16, 1024, 10}, {"93C86 (8 bit)", MW8, 2048, 11},
    {"93C86 (16 bit)", MW16, 2048, 10},
};

constexpr int PIN_VCC = 8;
constexpr int PIN_ORG = 6;

bool Add(CDataChips& chips, const char* name, const catalogue::BlockResult& block) {
    if (!block.params) {
        std::fprintf(stderr, "make_progr_ini: %s: %s\n", name, block.message.c_str());
        return false;
    }
    chips.AddEmpty();
    return chips.SetChip(chips.GetCount() - 1, name, *block.params);
}

std::optional<CDataChips> StartingCatalogue() {
    CDataChips chips;
    // In type-code order: a name's position is its type code.
    for (const char* type : {"I2C", "Microwire 8 bit", "Microwire 16 bit", "Microwire 16 bit (variant 2)"}) {
        chips.AddTypeName(type);
    }
    for (const I2cChip& chip : I2C_CHIPS) {
        catalogue::I2cSettings settings = catalogue::DefaultI2cSettings();  // SCL 6, SDA 5, VCC 8
        settings.powerMask = catalogue::PinMask(PIN_VCC);
        settings.length = chip.length;
        settings.writeBufferSize = chip.writeBufferSize;
        if (!Add(chips, chip.name, catalogue::BuildI2cBlock(settings))) return std::nullopt;
    }
    for (const MicrowireChip& chip : MICROWIRE_CHIPS) {
        catalogue::MicrowireSettings settings = catalogue::DefaultMicrowireSettings(chip.typeCode);  // CS 1, SK 2, DI 3, DO 4
        settings.powerMask = catalogue::PinMask(PIN_VCC);
        if (chip.typeCode != MW8) settings.powerMask |= catalogue::PinMask(PIN_ORG);
        settings.length = chip.length;
        settings.addressBits = chip.addressBits;
        if (!Add(chips, chip.name, catalogue::BuildMicrowireBlock(settings))) return std::nullopt;
    }
    return chips;
}

int Usage() {
    std::fprintf(stderr, "usage: make_progr_ini FILE\n       make_progr_ini --check FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !check) return Usage();
    const char* file = argv[argc - 1];

    const std::optional<CDataChips> chips = StartingCatalogue();
    if (!chips) return 1;

    if (!check) {
        const catalogue::CatalogueResult result = catalogue::StoreCatalogueFile(file, *chips);
        if (!result) std::fprintf(stderr, "make_progr_ini: %s\n", catalogue::Describe(result).c_str());
        return result ? 0 : 1;
    }

    std::string expected;
    if (!chips->Store(expected)) return 1;
    const std::optional<std::string> actual = fileio::ReadWholeFile(file);
    if (actual == expected) return 0;
    std::fprintf(stderr,
                 "make_progr_ini: %s differs from the generated catalogue; regenerate it with make_progr_ini %s\n",
                 file, file);
    return 1;
}
