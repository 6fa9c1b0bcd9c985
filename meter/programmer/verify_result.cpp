/*
 * Compares an expected chip image with the bytes read back and words the outcome: the shared
 * length is walked first, then the tail of the longer image, so offsets are recorded in ascending
 * order.
 */
#include "programmer/verify_result.h"

// Standard
#include <algorithm>
#include <cstdio>

namespace programmer {

VerifyResult CompareImages(std::span<const std::uint8_t> expected, std::span<const std::uint8_t> readBack) {
    const std::size_t shared = std::min(expected.size(), readBack.size());
    VerifyResult result;
    const auto note = [&result](std::size_t offset) {
        if (!result.firstDifference) result.firstDifference = offset;
        if (result.firstOffsets.size() < OFFSETS_KEPT) result.firstOffsets.push_back(offset);
    };
    for (std::size_t offset = 0; offset < shared; ++offset) {
        if (expected[offset] == readBack[offset]) continue;
        note(offset);
        ++result.differences;
    }
    const std::size_t longer = std::max(expected.size(), readBack.size());
    // Every tail byte counts as a difference, but the loop stops once OFFSETS_KEPT offsets are
    // held; the count below takes the whole tail at once. Lengths 4 and 6 with equal shared bytes
    // give first difference 4, offsets 4 and 5, and 2 differences.
    for (std::size_t offset = shared; offset < longer && result.firstOffsets.size() < OFFSETS_KEPT; ++offset) note(offset);
    result.differences += longer - shared;
    return result;
}

std::string VerifyErrorText(std::size_t offset, std::uint8_t expected, std::uint8_t readBack) {
    char text[64];
    std::snprintf(text, sizeof text, "Verify error in addr: %.6zX: 0x%.2X <-> 0x%.2X", offset, unsigned{expected},
                  unsigned{readBack});
    return text;
}

std::string VerifyDetailText(std::size_t differences) {
    if (differences == 1) return "This is the only byte that differs.";
    return std::to_string(differences) + " bytes differ in all.";
}

}  // namespace programmer
