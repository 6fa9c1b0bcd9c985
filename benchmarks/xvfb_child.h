#pragma once

// A virtual X server as a child of a benchmark, so that the window is measured drawing through a real X
// connection (every repaint goes over the wire to a server) rather than into the offscreen platform's
// memory. The server picks a free display number itself and ends with the benchmark, however that ends.

// system
#include <sys/types.h>

// standard
#include <string>

namespace bench {

class CXvfbChild {
public:
    // Starts Xvfb and waits until it names its display; throws CBenchFailure when it does not start or
    // names none within a few seconds.
    CXvfbChild();
    ~CXvfbChild();
    CXvfbChild(const CXvfbChild&) = delete;
    CXvfbChild& operator=(const CXvfbChild&) = delete;

    // In the form DISPLAY takes, for example ":3".
    [[nodiscard]] const std::string& Display() const { return m_display; }
    [[nodiscard]] pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

}  // namespace bench
