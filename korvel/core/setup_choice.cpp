/*
 * Maps type codes to setup dialogs and word size by comparing them with the catalogue's constants.
 */
#include "korvel/core/setup_choice.h"

#include "catalogue/chip_params.h"

namespace korvel {

SetupKind SetupForType(int typeCode) {
    if (typeCode == catalogue::CHIP_TYPE_I2C) return SetupKind::I2c;
    // Takes every code between the two constants, so a code added between them becomes Microwire
    // too.
    if (typeCode >= catalogue::CHIP_TYPE_MICROWIRE_8 && typeCode <= catalogue::CHIP_TYPE_MICROWIRE_16_VARIANT)
        return SetupKind::Microwire;
    return SetupKind::None;
}

bool HasSixteenBitWords(int typeCode) {
    return typeCode == catalogue::CHIP_TYPE_MICROWIRE_16 || typeCode == catalogue::CHIP_TYPE_MICROWIRE_16_VARIANT;
}

}  // namespace korvel
