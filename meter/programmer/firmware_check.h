#pragma once

// The look at a firmware file before UPGRADE sends anything. The instrument's loader takes one Intel HEX
// record per line and stops at the end record; a broken record met halfway leaves the instrument with half
// a firmware. So the whole file is checked first, and the bytes then go out as they are: nothing here
// changes them.

// Standard
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace programmer {

struct FirmwareFault {
    int line = 0;  // counted from 1; a carriage return, a line feed or the two together end a line
    std::string reason;

    bool operator==(const FirmwareFault&) const = default;
};

// The first line that keeps the file from being sent: a line before the end record that is not one
// well-formed record (colon, hex digit pairs, a byte count that fits, a known type, as many data bytes as
// the type has, a right checksum); anything after the end record but line ends and a Ctrl-Z as the file's
// last byte; or no end record at all (the line is then the one after the last). Nothing when the file can
// go.
[[nodiscard]] std::optional<FirmwareFault> CheckFirmwareHex(std::span<const std::uint8_t> image);

}  // namespace programmer
