/*
 * Formats hex through snprintf, whose precision pads short values and never cuts long ones.
 */
#include "programmer/address_text.h"

// Standard
#include <cinttypes>
#include <cstdio>

namespace programmer {

std::string HexDigits(std::uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%.*" PRIX64, digits, value);
    return text;
}

}  // namespace programmer
