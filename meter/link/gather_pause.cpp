#include "link/gather_pause.h"

// Standard
#include <algorithm>

namespace commlink {

std::chrono::microseconds GatherPause(std::size_t received, std::chrono::microseconds sinceLastRead,
                                      std::uint16_t missing, std::chrono::microseconds byteTime) {
    if (byteTime.count() <= 0 || received == 0 || missing == 0) return std::chrono::microseconds{0};
    // One byte may have been under way at the read before.
    const auto lineCouldBring = static_cast<std::size_t>(sinceLastRead / byteTime) + 1;
    if (received > lineCouldBring) return std::chrono::microseconds{0};
    return std::min(byteTime * missing, MAX_GATHER);
}

}  // namespace commlink
