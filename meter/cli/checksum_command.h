#pragma once

// meter-cli checksum: the checksums of an image file, or of a part of it, with no instrument at all, so
// that a production line can check the image it is about to write, and a chip read with `read -o` can be
// compared with a figure from elsewhere.

// Project
#include "cli/cli_options.h"

// Standard
#include <string>
#include <vector>

namespace metercli {

struct ChecksumOutcome {
    int status = 0;       // the exit status
    std::string error;    // what went wrong, when status is not 0
    std::string note;     // what the user should still be told (a file shorter than the chip)
    std::vector<std::string> lines;  // the result lines
};

// A .bin file is summed as it is; with --chip the file (.bin or hex) is loaded as `write` loads it, into an
// image of the chip's size whose other bytes are 0, and that image is summed. A hex file gives no size of
// its own and needs --chip.
[[nodiscard]] ChecksumOutcome ChecksumCommand(const CliOptions& options);

}  // namespace metercli
