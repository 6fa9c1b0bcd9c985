#pragma once

// A pseudo-terminal whose master side the test holds, playing the instrument; the port under test opens
// the device at Device().

// standard
#include <cstdint>
#include <string>
#include <vector>

// system
#include <termios.h>

namespace testing_support {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();

    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    [[nodiscard]] const std::string& Device() const { return m_device; }

    // Sends bytes to the port's side.
    void Send(const std::vector<std::uint8_t>& bytes) const;
    // What the port's side has written, waiting up to a few seconds for `count` bytes.
    [[nodiscard]] std::vector<std::uint8_t> Receive(std::size_t count) const;
    // The same, waiting at most `patienceMs` for each piece: for what should not come.
    [[nodiscard]] std::vector<std::uint8_t> Receive(std::size_t count, int patienceMs) const;
    // Closes the master side: the device vanishes under the port.
    void Close();

    // Opens the device once more, before the port under test opens it exclusively, so that the test can
    // look at the terminal settings that the port applies.
    void OpenObserver();
    [[nodiscard]] termios ObservedSettings() const;
    // The observer's descriptor, for reading what <termios.h> cannot show (a speed set as a number).
    [[nodiscard]] int ObserverDescriptor() const { return m_observer; }

private:
    int m_master = -1;
    int m_observer = -1;
    std::string m_device;
};

}  // namespace testing_support
