#include "protocol/firmware_lines.h"

// Standard
#include <algorithm>

namespace protocol {

FirmwareLine CutFirmwareLine(std::span<const std::uint8_t> image, std::size_t position) {
    if (position >= image.size()) return {{}, image.size()};
    const std::span<const std::uint8_t> rest = image.subspan(position);
    const auto end = std::find(rest.begin(), rest.end(), FIRMWARE_LINE_END);
    const auto length = static_cast<std::size_t>(end - rest.begin());
    const std::size_t next = end == rest.end() ? image.size() : position + length + 1;
    return {rest.first(length), next};
}

}  // namespace protocol
