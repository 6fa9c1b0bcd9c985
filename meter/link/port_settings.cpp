/*
 * Loads the serial section of a profile into plain values and derives from them what the port
 * calls, the status text and the selection dialog need. Read does not fail on a bad speed: it
 * keeps the offending text and leaves BaudRate at 0, so SettingsError has to be consulted before
 * the speed is used. The free functions below map between COM names, dialog indexes and device
 * paths.
 */
#include "link/port_settings.h"

#include "common/ascii_case.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

namespace commlink {

namespace {

// Puts the low `width` bits of `value` into the flag word at `shift`, leaving the other bits alone.
void SetFlagBits(std::uint32_t& flags, int shift, int width, int value) {
    // For shift 4 and width 2 the mask is 0x30. A value of 2 is stored as 0x20, and a value of 5
    // keeps only its low two bits and is stored as 0x10.
    const std::uint32_t mask = ((1u << width) - 1u) << shift;
    flags = (flags & ~mask) | ((static_cast<std::uint32_t>(value) << shift) & mask);
}

bool IsComName(const std::string& port) {
    // The length check demands at least one digit; a bare "COM" would otherwise pass, since the
    // digit search finds nothing wrong in an empty rest.
    return port.size() >= 4 && text::EqualIgnoringAsciiCase(std::string_view(port).substr(0, 3), "COM") &&
           port.find_first_not_of("0123456789", 3) == std::string::npos;
}

constexpr std::uint32_t kDefaultBaudRate = 115200;

// A speed is decimal digits and more than 0; a sign, letters or a value beyond 32 bits name no speed.
std::optional<std::uint32_t> ParseSpeed(std::string_view value) {
    // Ten digits are enough for 4294967295, the largest 32-bit value, and keep stoull well within
    // its range, so it cannot throw here.
    if (value.empty() || value.size() > 10 || value.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const unsigned long long speed = std::stoull(std::string(value));
    if (speed == 0 || speed > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(speed);
}

}  // namespace

CPortSettings CPortSettings::Read(const settings::CProfile& profile) {
    const settings::CProfileValues values = profile.Read();
    CPortSettings result;
    CommConfig& config = result.m_CommConfig;
    result.m_strPort = values.GetString(kComSection, "Port", "COM1");
    const std::string baudRate = values.GetString(kComSection, "BaudRate", "");
    // A missing key and an empty value both end up here and mean the default speed, not an error.
    if (baudRate.empty()) {
        config.BaudRate = kDefaultBaudRate;
    } else if (const std::optional<std::uint32_t> speed = ParseSpeed(baudRate)) {
        config.BaudRate = *speed;
    } else {
        result.m_strBadBaudRate = baudRate;
    }
    config.ByteSize = static_cast<std::uint8_t>(values.GetInt(kComSection, "ByteSize", 8));
    config.Parity = static_cast<std::uint8_t>(values.GetInt(kComSection, "Parity", 0));
    config.StopBits = static_cast<std::uint8_t>(values.GetInt(kComSection, "StopBits", 0));
    SetFlagBits(config.Flags, 4, 2, values.GetInt(kComSection, "DtrControl", 0));
    SetFlagBits(config.Flags, 12, 2, values.GetInt(kComSection, "RtsControl", 0));
    SetFlagBits(config.Flags, 2, 1, values.GetInt(kComSection, "OutxCtsFlow", 0));
    SetFlagBits(config.Flags, 3, 1, values.GetInt(kComSection, "OutxDsrFlow", 0));
    SetFlagBits(config.Flags, 8, 1, values.GetInt(kComSection, "OutX", 0));
    SetFlagBits(config.Flags, 9, 1, values.GetInt(kComSection, "InX", 0));
    config.dwProviderSubType = static_cast<std::uint32_t>(values.GetInt(kComSection, "Provider", 1));
    return result;
}

int CPortSettings::HandshakeFlags() const {
    const std::uint32_t w = m_CommConfig.Flags;
    // Brings the DTR field (bits 4-5) and the RTS field (bits 12-13) down to bit 0. With
    // DtrControl 2 and RtsControl 1 the word holds 0x1020, and the result is 2 | 1 = 3. The flow
    // bits 2, 3, 8 and 9 do not take part.
    return static_cast<int>(((w >> 4) | (w >> 12)) & 3u);
}

std::string CPortSettings::SettingsError() const {
    // An empty name once became the folder /dev/ and the user was told "Is a directory".
    if (m_strPort.empty()) return std::string("Port= in [") + kComSection + "] is empty: it names no port to open";
    if (m_strBadBaudRate.empty()) return {};
    return "BaudRate=" + m_strBadBaudRate + " in [" + kComSection + "] is not a line speed in bits per second";
}

std::string CPortSettings::StatusText() const {
    char speed[16];
    char bits[16];
    std::snprintf(speed, sizeof speed, "%d", static_cast<int>(m_CommConfig.BaudRate));
    std::snprintf(bits, sizeof bits, "%d", static_cast<int>(m_CommConfig.ByteSize));
    return m_strPort + "\r\n" + speed + "\r\n" + bits + " bit";
}

std::string DevicePathForPort(const std::string& port, const settings::CProfile& profile) {
    if (!port.empty() && port.front() == '/') return port;
    // The length limit leaves at most three digits, which stoi can always convert.
    if (IsComName(port) && port.size() <= 6) {
        const int number = std::stoi(port.substr(3));
        // There is no COM0: numbering starts at 1, and taking it for /dev/ttyS0 would open COM1's device.
        if (number == 0) return {};
        const std::string fallback = "/dev/ttyS" + std::to_string(number - 1);
        // The key is built from the number, not from the name as typed, so "com2" and "COM02" both
        // look up "COM2".
        if (number <= 4) return profile.GetString(kComSection, "COM" + std::to_string(number), fallback);
        return fallback;
    }
    return "/dev/" + port;
}

int PreselectedPortIndex(const std::string& port) {
    // Exactly one digit is accepted: "com3" gives 2, while "COM03" and "COM12" give -1.
    if (!IsComName(port) || port.size() != 4) return -1;
    return (port[3] >= '1' && port[3] <= '4') ? port[3] - '1' : -1;
}

std::string PortAfterSelection(const std::string& port, int index, const std::string& device) {
    if (!device.empty()) return device;
    // Without a valid choice only a path survives; a name such as "COM7" falls back to COM1.
    if (index < 0 || index > 3) return (!port.empty() && port.front() == '/') ? port : std::string("COM1");
    return "COM" + std::to_string(index + 1);
}

}  // namespace commlink
