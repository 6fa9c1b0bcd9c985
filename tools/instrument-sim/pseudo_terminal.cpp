/*
 * Opens and owns both ends of a pseudo-terminal. Open goes through the set-up as a chain in which
 * the first failure records its error text and falls through to the shared clean-up.
 */
#include "instrument-sim/pseudo_terminal.h"

// System
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// Standard
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

// Must be called before anything else can change errno, which is why Open closes its descriptors
// only afterwards.
std::string LastErrorText(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

}  // namespace

std::unique_ptr<CPseudoTerminal> CPseudoTerminal::Open(std::string& error) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        error = LastErrorText("posix_openpt");
        return nullptr;
    }
    char name[128];
    int slave = -1;
    termios raw{};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        error = LastErrorText("pseudo-terminal set-up");
    } else if (::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
        error = LastErrorText("fcntl");
    } else if ((slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
        error = LastErrorText(name);
    } else if (::tcgetattr(slave, &raw) != 0) {
        error = LastErrorText("tcgetattr");
    } else {
        ::cfmakeraw(&raw);
        if (::tcsetattr(slave, TCSANOW, &raw) == 0) {
            // From here the object owns both descriptors and its destructor closes them.
            return std::unique_ptr<CPseudoTerminal>(new CPseudoTerminal(master, slave, name));
        }
        error = LastErrorText("tcsetattr");
    }
    // The slave is still -1 if the failure came before it was opened.
    if (slave >= 0) ::close(slave);
    ::close(master);
    return nullptr;
}

CPseudoTerminal::CPseudoTerminal(int master, int heldSlave, std::string devicePath)
    : m_master(master), m_heldSlave(heldSlave), m_devicePath(std::move(devicePath)) {}

int CPseudoTerminal::UnreadBytes() const {
    int unread = 0;
    // Asked on the slave side, where bytes written to the master wait to be read. A failed query
    // counts as nothing unread.
    return ::ioctl(m_heldSlave, FIONREAD, &unread) == 0 ? unread : 0;
}

CPseudoTerminal::~CPseudoTerminal() {
    ::close(m_heldSlave);
    ::close(m_master);
}

}  // namespace sim
