#include "link/exact_speed.h"

// system: the kernel's terminal records, which clash with <termios.h>; this file must not include it
#include <asm/termbits.h>
#include <sys/ioctl.h>

// standard
#include <cerrno>
#include <cstdlib>

namespace commlink {

namespace {

// A UART still talks to a partner whose clock is this far off; a driver that rounds further than that
// has not set the speed asked for.
constexpr std::uint32_t kToleratedDeviationPerMille = 20;

}  // namespace

int SetExactSpeed(int fd, std::uint32_t bitsPerSecond) {
    if (bitsPerSecond == 0) return EINVAL;
    struct termios2 before {};
    if (::ioctl(fd, TCGETS2, &before) != 0) return errno;
    struct termios2 settings = before;
    settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ospeed = bitsPerSecond;
    settings.c_ispeed = bitsPerSecond;
    if (::ioctl(fd, TCSETS2, &settings) != 0) return errno;
    // A driver takes the nearest speed its clock can make and says so in what it gives back.
    const std::optional<std::uint32_t> taken = ExactOutputSpeed(fd);
    const auto deviation = taken ? std::llabs(static_cast<long long>(*taken) - bitsPerSecond) : 0LL;
    if (deviation * 1000 > static_cast<long long>(bitsPerSecond) * kToleratedDeviationPerMille) {
        (void)::ioctl(fd, TCSETS2, &before);
        return EINVAL;
    }
    return 0;
}

std::optional<std::uint32_t> ExactOutputSpeed(int fd) {
    struct termios2 settings {};
    if (::ioctl(fd, TCGETS2, &settings) != 0) return std::nullopt;
    return settings.c_ospeed;
}

}  // namespace commlink
