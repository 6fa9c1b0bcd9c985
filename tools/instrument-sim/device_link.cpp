/*
 * Creates, moves and removes the symbolic link that names the device. PointAt builds the new link
 * under a temporary name and renames it into place, then records the target in m_target. Remove,
 * also run by the destructor, uses that record to leave alone a link that has since been pointed
 * elsewhere.
 */
#include "instrument-sim/device_link.h"

// System
#include <unistd.h>

// Standard
#include <system_error>

namespace sim {

CDeviceLink::CDeviceLink(std::filesystem::path link) : m_link(std::move(link)) {}

CDeviceLink::~CDeviceLink() { Remove(); }

std::string CDeviceLink::PointAt(const std::filesystem::path& device) {
    std::error_code error;
    // Looks at the link itself, so a link whose device is gone still counts as a link and can be
    // replaced.
    const std::filesystem::file_status status = std::filesystem::symlink_status(m_link, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_symlink(status)) {
        return m_link.string() + ": exists and is not a symbolic link";
    }
    const std::filesystem::path temporary =
        m_link.string() + ".new-" + std::to_string(::getpid());
    // A leftover of the same name would make create_symlink fail.
    std::filesystem::remove(temporary, error);
    std::filesystem::create_symlink(device, temporary, error);
    // rename replaces the old link in one step, so there is no moment without a link of that name.
    if (!error) std::filesystem::rename(temporary, m_link, error);
    if (error) {
        // The message is taken before the clean-up, which overwrites error.
        const std::string reason = m_link.string() + ": " + error.message();
        std::filesystem::remove(temporary, error);
        return reason;
    }
    m_target = device;
    return {};
}

void CDeviceLink::Remove() {
    if (m_target.empty()) return;
    std::error_code error;
    if (std::filesystem::read_symlink(m_link, error) == m_target) std::filesystem::remove(m_link, error);
    m_target.clear();
}

}  // namespace sim
