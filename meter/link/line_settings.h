#pragma once

// The line settings of CSerialPort as changes to terminal attributes, kept apart from the device so
// that every combination can be checked (a pseudo-terminal ignores parity and character size).
// Each returns false, leaving the attributes as they were, for a value the line cannot take.

// standard
#include <cstdint>

// system
#include <termios.h>

namespace commlink {

// No echo, no line editing, no character translation, reads that return at once.
void ApplyRawMode(termios& settings);
[[nodiscard]] bool ApplySpeed(termios& settings, std::uint32_t speed);
// parity: 0 none, 1 odd, 2 even, 3 mark, 4 space; dataBits 5 to 8; stopBits: 0 one, 1 one and a half
// (a UART sends that for two stop bits with 5 data bits), 2 two. Parity checking is always on.
[[nodiscard]] bool ApplyFraming(termios& settings, std::uint8_t parity, std::uint8_t dataBits,
                                std::uint8_t stopBits);
// RTS/CTS and XON/XOFF from the HS_ flags; DTR/DSR has no counterpart here.
void ApplyHandshake(termios& settings, std::uint32_t flags, std::uint8_t xonChar, std::uint8_t xoffChar);

}  // namespace commlink
