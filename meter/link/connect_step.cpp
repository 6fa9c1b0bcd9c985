/*
 * Opens and configures a serial port, ties it to the link, and takes both apart again. OpenPort
 * checks the settings before it touches a device, then either builds a new port or reconfigures
 * the one already open. A new port reaches the caller only once its settings are applied, and only
 * then are the link and the receive thread given it. After a failure past the settings check, the
 * caller's pointer is null.
 */
#include "link/connect_step.h"

#include "link/comm_link.h"
#include "link/port_advice.h"
#include "link/serial_devices.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace commlink {

namespace {

constexpr std::uint16_t kXonLimit = 100;
constexpr std::uint16_t kXoffLimit = 100;
constexpr std::uint8_t kXonChar = 0x11;
constexpr std::uint8_t kXoffChar = 0x13;

// Why the user may not open `device`, as its owner, group and mode tell; empty when that cannot be told.
std::string DeviceAccessProblem(const std::string& device) {
    struct stat status {};
    // stat follows links, so the owner and mode are those of the device node, not of a link to it.
    if (::stat(device.c_str(), &status) != 0) return {};
    return AccessProblem(status.st_uid, status.st_gid, status.st_mode, UserIdentity::OfThisProcess(), SystemGroupName,
                         SystemUserName);
}

}  // namespace

std::string ApplyLineSettings(CSerialPort& port, const CPortSettings& settings) {
    const CommConfig& config = settings.m_CommConfig;
    // Set first: a refused speed returns before framing and handshake are touched.
    if (!port.SetBaudRate(config.BaudRate)) {
        return "The port cannot be set to " + std::to_string(config.BaudRate) +
               " bits per second: " + std::strerror(static_cast<int>(port.LastError()));
    }
    (void)port.SetFraming(config.Parity, config.ByteSize, config.StopBits);
    (void)port.SetHandshake(static_cast<std::uint32_t>(settings.HandshakeFlags()), kXonLimit, kXoffLimit, kXonChar,
                            kXoffChar);
    return {};
}

ConnectResult OpenPort(const CPortSettings& settings, const std::string& device, std::unique_ptr<CSerialPort>& port,
                       CommThreadParam& param, CCommLink& link, ReceiveBy receiveBy) {
    // An already open port stays open and attached when the settings are rejected here.
    if (std::string error = settings.SettingsError(); !error.empty()) return {false, std::move(error)};
    // Remembered now, because `port` is filled below and could no longer tell a new port from a
    // reused one.
    const bool created = !port;
    if (created) {
        // An empty path is a port name that stands for no device (COM0): the user is told what the system
        // says of a device that is not there.
        if (device.empty()) return {false, OpenFailureText(ENOENT, settings.m_strPort, device, {})};
        std::unique_ptr<CSerialPort> opened(new (std::nothrow) CSerialPort(device.c_str()));
        if (!opened) return {false, "Error creating port object!"};
        if (!opened->IsOpen() || opened->LastError() != 0) {
            const int error = static_cast<int>(opened->LastError());
            // Only a refused permission is explained by the node's owner and mode; other errors
            // pass no advice.
            const bool refused = error == EACCES || error == EPERM;
            return {false, OpenFailureText(error, settings.m_strPort, device, refused ? DeviceAccessProblem(device) : "")};
        }
        // On failure the local pointer deletes the port, and the link has never seen it.
        if (std::string error = ApplyLineSettings(*opened, settings); !error.empty()) return {false, std::move(error)};
        port = std::move(opened);
    } else if (std::string error = ApplyLineSettings(*port, settings); !error.empty()) {
        ClosePort(port, link);
        return {false, std::move(error)};
    }
    // A reused port keeps its attachment and its way of receiving; `device` and `receiveBy` count
    // only for a new one. `param` is filled before StartThread because CommThread reads it as soon
    // as it runs.
    if (created) {
        param = {port.get(), &link};
        link.AttachPort(port.get());
        if (receiveBy == ReceiveBy::Thread && !port->StartThread(CommThread, &param)) {
            ClosePort(port, link);
            return {false, "Error starting comm thread!"};
        }
    }
    return {true, {}};
}

// Detached first, so that the link never holds a pointer to a deleted port. Without an open port
// this does no harm.
void ClosePort(std::unique_ptr<CSerialPort>& port, CCommLink& link) {
    link.AttachPort(nullptr);
    port.reset();
}

}  // namespace commlink
