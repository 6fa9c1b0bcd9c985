/*
 * Plays the far end of a serial line for a test through the master side of a pseudo-terminal, with
 * direct writes and polled reads. The constructor records the device path, which OpenObserver
 * opens as a second descriptor; ObservedSettings reads through that one, so OpenObserver must come
 * first. Failed calls mostly throw with errno, but Receive returns the bytes it has so far.
 */
#include "support/pseudo_terminal.h"

// standard
#include <stdexcept>
#include <system_error>

// system
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr int RECEIVE_PATIENCE_MS = 5000;

[[noreturn]] void Throw(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

PseudoTerminal::PseudoTerminal() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) Throw("posix_openpt");
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0) Throw("ptsname_r");
    m_device = name;
}

PseudoTerminal::~PseudoTerminal() {
    if (m_observer >= 0) ::close(m_observer);
    Close();
}

void PseudoTerminal::Send(const std::vector<std::uint8_t>& bytes) const {
    if (::write(m_master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Throw("write");
}

std::vector<std::uint8_t> PseudoTerminal::Receive(std::size_t count) const {
    return Receive(count, RECEIVE_PATIENCE_MS);
}

std::vector<std::uint8_t> PseudoTerminal::Receive(std::size_t count, int patienceMs) const {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        pollfd readable{m_master, POLLIN, 0};
        if (::poll(&readable, 1, patienceMs) != 1) break;
        std::uint8_t chunk[256];
        // Asking for no more than is missing leaves later bytes to the next call: for a count of
        // 300, a full first read takes 256 and the second asks for 44.
        const ssize_t got = ::read(m_master, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

void PseudoTerminal::Close() {
    if (m_master >= 0) ::close(m_master);
    // Makes a second Close, such as the destructor's, harmless: the old number may by then belong
    // to another open file.
    m_master = -1;
}

void PseudoTerminal::OpenObserver() {
    m_observer = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_observer < 0) Throw("open");
}

termios PseudoTerminal::ObservedSettings() const {
    termios settings{};
    if (::tcgetattr(m_observer, &settings) != 0) Throw("tcgetattr");
    return settings;
}

}  // namespace testing_support
