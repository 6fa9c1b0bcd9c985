/*
 * Translates numeric line settings into bits of a termios record that the caller holds; no device
 * is touched here. Speed and framing are looked up first, and the record changes only once the
 * value is known to be valid. ApplyRawMode has to come before the framing and handshake calls,
 * since cfmakeraw itself sets eight data bits, drops parity and clears IXON.
 */
#include "link/line_settings.h"

// project
#include "link/serial_port.h"

// standard
#include <optional>
#include <utility>

namespace commlink {

namespace {

std::optional<speed_t> SpeedCode(std::uint32_t speed) {
    static constexpr std::pair<std::uint32_t, speed_t> speeds[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
        {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
        {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto& [bitsPerSecond, code] : speeds) {
        if (bitsPerSecond == speed) return code;
    }
    // There is no rounding to a neighbour: 14400 has no entry and gives nullopt.
    return std::nullopt;
}

std::optional<tcflag_t> CharacterSize(std::uint8_t dataBits) {
    switch (dataBits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        case 8: return CS8;
        default: return std::nullopt;
    }
}

std::optional<tcflag_t> ParityBits(std::uint8_t parity) {
    switch (parity) {
        case 0: return tcflag_t{0};
        case 1: return tcflag_t{PARENB | PARODD};
        case 2: return tcflag_t{PARENB};
        // CMSPAR makes the parity bit constant; PARODD then selects mark, and its absence space.
        case 3: return tcflag_t{PARENB | CMSPAR | PARODD};
        case 4: return tcflag_t{PARENB | CMSPAR};
        default: return std::nullopt;
    }
}

}  // namespace

void ApplyRawMode(termios& settings) {
    ::cfmakeraw(&settings);
    // CLOCAL ignores the modem status lines, and without CREAD no characters are received.
    settings.c_cflag |= CLOCAL | CREAD;
    // With both at zero a read never blocks, so waiting for data has to happen outside the read.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
}

bool ApplySpeed(termios& settings, std::uint32_t speed) {
    const std::optional<speed_t> code = SpeedCode(speed);
    return code && ::cfsetspeed(&settings, *code) == 0;
}

bool ApplyFraming(termios& settings, std::uint8_t parity, std::uint8_t dataBits, std::uint8_t stopBits) {
    const std::optional<tcflag_t> size = CharacterSize(dataBits);
    const std::optional<tcflag_t> parityBits = ParityBits(parity);
    if (!size || !parityBits || stopBits > 2) return false;
    // Old bits must go first: CS7 ORed onto a leftover CS8 would still read as CS8.
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    settings.c_cflag |= *size | *parityBits;
    if (stopBits != 0) settings.c_cflag |= CSTOPB;
    settings.c_iflag |= INPCK;
    return true;
}

void ApplyHandshake(termios& settings, std::uint32_t flags, std::uint8_t xonChar, std::uint8_t xoffChar) {
    settings.c_cflag &= ~CRTSCTS;
    if (flags & HS_RTSCTS) settings.c_cflag |= CRTSCTS;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (flags & HS_XONXOFF) settings.c_iflag |= IXON | IXOFF;
    settings.c_cc[VSTART] = xonChar;
    settings.c_cc[VSTOP] = xoffChar;
}

}  // namespace commlink
