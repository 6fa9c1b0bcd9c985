#pragma once

// A pseudo-terminal pair whose master side is the instrument's end of the cable. The simulator keeps a
// slave descriptor of its own open, in raw mode: the master then never reports a hang-up while the
// meter closes and reopens the device, and nothing the meter sends is echoed back before it has set
// raw mode itself.

// Standard
#include <memory>
#include <string>

namespace sim {

class CPseudoTerminal {
public:
    // A new pair with a non-blocking master; nullptr with the OS's error text in `error` when it fails.
    [[nodiscard]] static std::unique_ptr<CPseudoTerminal> Open(std::string& error);
    ~CPseudoTerminal();
    CPseudoTerminal(const CPseudoTerminal&) = delete;
    CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;

    [[nodiscard]] int MasterDescriptor() const { return m_master; }
    // The slave device, for example "/dev/pts/3": what the meter opens.
    [[nodiscard]] const std::string& DevicePath() const { return m_devicePath; }
    // Bytes sent to the meter that it has not read yet.
    [[nodiscard]] int UnreadBytes() const;

private:
    CPseudoTerminal(int master, int heldSlave, std::string devicePath);

    int m_master;
    int m_heldSlave;
    std::string m_devicePath;
};

}  // namespace sim
