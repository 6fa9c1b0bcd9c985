/*
 * Both kinds of settings are first turned into the same port bytes, so one helper writes the
 * binary texts for either.
 */
#include "korvel/core/setup_displays.h"

namespace korvel {

namespace {

[[nodiscard]] SetupDisplays Show(const catalogue::PortBytes& bytes) {
    // Filled by position, so this order must follow SetupDisplays' members.
    return {catalogue::BinaryText(bytes.deviceAddress), catalogue::BinaryText(bytes.portWriteMask),
            catalogue::BinaryText(bytes.portReadMask)};
}

}  // namespace

SetupDisplays I2cDisplays(const catalogue::I2cSettings& settings) { return Show(catalogue::I2cPortBytes(settings)); }

SetupDisplays MicrowireDisplays(const catalogue::MicrowireSettings& settings) {
    return Show(catalogue::MicrowirePortBytes(settings));
}

}  // namespace korvel
