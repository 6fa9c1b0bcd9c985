#include "protocol/firmware_lines.h"

namespace protocol {

FirmwareLine CutFirmwareLine(std::span<const std::uint8_t> image, std::size_t position) {
    if (position >= image.size()) return {{}, image.size()};
    const std::span<const std::uint8_t> rest = image.subspan(position);
    for (std::size_t at = 0; at < rest.size(); ++at) {
        if (rest[at] == FIRMWARE_LINE_END) return {rest.first(at), position + at + 1};
        // A line feed after a carriage return never gets here: the carriage return ended the line before.
        if (rest[at] == FIRMWARE_LINE_FEED && at > 0) return {rest.first(at), position + at};
    }
    return {rest, image.size()};
}

}  // namespace protocol
