#include "programmer/verify_result.h"

// Standard
#include <algorithm>
#include <cstdio>

namespace programmer {

VerifyResult CompareImages(std::span<const std::uint8_t> expected, std::span<const std::uint8_t> readBack) {
    const std::size_t shared = std::min(expected.size(), readBack.size());
    VerifyResult result;
    for (std::size_t offset = 0; offset < shared; ++offset) {
        if (expected[offset] == readBack[offset]) continue;
        if (!result.firstDifference) result.firstDifference = offset;
        ++result.differences;
    }
    const std::size_t unmatched = std::max(expected.size(), readBack.size()) - shared;
    if (unmatched > 0) {
        if (!result.firstDifference) result.firstDifference = shared;
        result.differences += unmatched;
    }
    return result;
}

std::string VerifyErrorText(std::size_t offset, std::uint8_t expected, std::uint8_t readBack) {
    char text[64];
    std::snprintf(text, sizeof text, "Verify error in addr: %.6zX: 0x%.2X <-> 0x%.2X", offset, unsigned{expected},
                  unsigned{readBack});
    return text;
}

}  // namespace programmer
