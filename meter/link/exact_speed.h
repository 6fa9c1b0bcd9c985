#pragma once

// Line speeds that have no B-constant (14400, 28800, 250000 baud), set and read through the kernel's
// second terminal record, which carries the speed as a number. Its header cannot be used beside
// <termios.h>, so nothing of it shows here.

// standard
#include <cstdint>
#include <optional>

namespace commlink {

// Sets both directions of the open terminal `fd` to `bitsPerSecond`, leaving every other attribute as it
// is. Returns 0 or the errno of the failure; a speed of 0 gives EINVAL, as it would hang up the line.
[[nodiscard]] int SetExactSpeed(int fd, std::uint32_t bitsPerSecond);

// The output speed of the open terminal `fd` in bits per second; nullopt when it cannot be read.
[[nodiscard]] std::optional<std::uint32_t> ExactOutputSpeed(int fd);

}  // namespace commlink
