#pragma once

// The symbolic link that gives the simulated device a fixed name.

// Standard
#include <filesystem>
#include <string>

namespace sim {

class CDeviceLink {
public:
    explicit CDeviceLink(std::filesystem::path link);
    // Removes the link if it still points where this object made it point.
    ~CDeviceLink();
    CDeviceLink(const CDeviceLink&) = delete;
    CDeviceLink& operator=(const CDeviceLink&) = delete;

    // Points the link at `device`, replacing a symbolic link of that name in one step (one left by a
    // simulator that was killed, or this one's before its device vanished). Anything else of that name
    // is left alone and reported. Empty on success, else the reason.
    [[nodiscard]] std::string PointAt(const std::filesystem::path& device);
    void Remove();

private:
    std::filesystem::path m_link;
    std::filesystem::path m_target;
};

}  // namespace sim
