/*
 * Builds the checksum report as text: a heading with the address range, then one line per checksum
 * in the order AllChecksums gives them.
 */
#include "programmer/checksum_report.h"

// Project
#include "common/checksums.h"
#include "programmer/address_text.h"

// Standard
#include <algorithm>
#include <cstdio>

namespace programmer {

std::string AddressRangeText(std::size_t first, std::size_t count) {
    // Returns early because first + count - 1 would wrap below zero for an empty range at address
    // 0.
    if (count == 0) return "no bytes";
    return AddressText(first) + " to " + AddressText(first + count - 1) + " (" + std::to_string(count) +
           (count == 1 ? " byte)" : " bytes)");
}

std::string ChecksumReport(std::span<const std::uint8_t> bytes, std::size_t first, bool wholeImage) {
    std::string text = (wholeImage ? "Whole image " : "Selection ") + AddressRangeText(first, bytes.size()) + "\n";
    const auto all = checksum::AllChecksums(bytes);
    // A first pass finds the longest name, so that each value starts two columns after it.
    std::size_t widest = 0;
    for (const checksum::SChecksum& each : all) widest = std::max(widest, each.name.size());
    for (const checksum::SChecksum& each : all) {
        text += std::string(each.name) + std::string(widest + 2 - each.name.size(), ' ') + checksum::HexValue(each) +
                "\n";
    }
    return text;
}

}  // namespace programmer
