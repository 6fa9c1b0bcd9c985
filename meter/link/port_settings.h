#pragma once

// The serial line settings of section "COM Setting", read once when the main window is made, and the
// rules that turn them into port calls, a device path and the status text.

#include "settings/profile.h"

#include <cstdint>
#include <string>

namespace commlink {

inline constexpr const char* kComSection = "COM Setting";

// The part of the platform's communications record that the settings fill.
struct CommConfig {
    std::uint32_t dwSize = 52;
    std::uint32_t BaudRate = 0;
    // Flag word: bit 2 CTS output flow, bit 3 DSR output flow, bits 4-5 DTR control, bit 8 XON/XOFF
    // output, bit 9 XON/XOFF input, bits 12-13 RTS control.
    std::uint32_t Flags = 0;
    std::uint8_t ByteSize = 0;
    std::uint8_t Parity = 0;
    std::uint8_t StopBits = 0;
    std::uint32_t dwProviderSubType = 0;
};

struct CPortSettings {
    std::string m_strPort = "COM1";
    CommConfig m_CommConfig;
    // The BaudRate value as the file has it when it is no speed ("abc", "-1", "0"); empty otherwise.
    // Such a value was once taken as 0 or a huge number, and the port then silently stayed at 19200.
    std::string m_strBadBaudRate;

    [[nodiscard]] static CPortSettings Read(const settings::CProfile& profile);

    // The handshake flags for SetHandshake: the two control fields ORed, each cut to two bits.
    [[nodiscard]] int HandshakeFlags() const;
    // Why the line cannot be set up as the settings ask (an empty Port, a BaudRate that is no speed),
    // naming the setting; empty when it can.
    [[nodiscard]] std::string SettingsError() const;
    // "%s\r\n%d\r\n%d bit" with the port name, the speed and the data bits.
    [[nodiscard]] std::string StatusText() const;
};

// The device that a port name stands for: COM1 to COM4 are the keys "COM1" to "COM4" of the section
// (by default /dev/ttyS0 to /dev/ttyS3); a path is used as it stands; any other COMn is /dev/ttyS(n-1);
// any other name is a device under /dev. COM0 names no port: the path is empty, and connecting to it
// fails as for a missing device.
[[nodiscard]] std::string DevicePathForPort(const std::string& port, const settings::CProfile& profile);

// The port-selection dialog's starting choice: 0 to 3 for COM1 to COM4, -1 for any other name.
[[nodiscard]] int PreselectedPortIndex(const std::string& port);

// The port name after the user confirmed the selection `index` (-1 for none) or, from the list of the
// machine's serial devices, `device` (empty for none). A device is taken as its path. Otherwise a COMn
// name becomes COM1..COM4 ("COM1" when nothing is chosen); a device path is replaced by the chosen COMn as
// a whole and kept when nothing is chosen.
[[nodiscard]] std::string PortAfterSelection(const std::string& port, int index, const std::string& device = {});

}  // namespace commlink
