/*
 * Builds the list of serial devices in two passes over folders below a given root. The first
 * follows the by-id links and files each device under the path its link points at; the second adds
 * the ttyUSB and ttyACM nodes the first did not reach. Each device then gets its access verdict
 * from its stat data and the asking user's identity, and the list is sorted last.
 */
#include "link/serial_devices.h"

// Standard
#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>
#include <system_error>
#include <tuple>

// System
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace commlink {

namespace fs = std::filesystem;

namespace {

// Must stay relative: joining an absolute path to `root` would discard `root`.
constexpr const char* BY_ID_FOLDER = "dev/serial/by-id";
constexpr const char* KERNEL_PREFIXES[] = {"ttyUSB", "ttyACM"};

// At least one digit must follow the prefix, and nothing else: "ttyUSB0" passes, "ttyUSB" and
// "ttyUSB0x" do not.
bool HasKernelPrefix(const std::string& name) {
    return std::any_of(std::begin(KERNEL_PREFIXES), std::end(KERNEL_PREFIXES), [&](const char* prefix) {
        const std::string_view p(prefix);
        return name.size() > p.size() && name.compare(0, p.size(), p) == 0 &&
               std::all_of(name.begin() + static_cast<std::ptrdiff_t>(p.size()), name.end(),
                           [](unsigned char c) { return std::isdigit(c); });
    });
}

// "ttyUSB2" before "ttyUSB10": the letters compared as text, the number as a number.
bool KernelOrder(const SerialDevice& a, const SerialDevice& b) {
    const auto split = [](const std::string& name) {
        // For a name of digits only the search gives npos, and adding 1 wraps to 0. "ttyUSB10"
        // splits into "ttyUSB", 2 and "10"; comparing lengths before digits avoids a conversion
        // that could overflow.
        const std::size_t digits = name.find_last_not_of("0123456789") + 1;
        const std::string number = name.substr(digits);
        return std::make_tuple(name.substr(0, digits), number.size(), number, name);
    };
    return split(a.kernelName) < split(b.kernelName);
}

// Where a by-id link points, inside `root`; empty when it points at nothing.
fs::path LinkTarget(const fs::path& root, const fs::path& link) {
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    if (error) return {};
    // An absolute target is moved below `root`; a relative one starts at the link's folder, so
    // "../../ttyUSB0" in dev/serial/by-id becomes dev/ttyUSB0 below `root`. The normal form
    // matters: FindSerialDevices uses it as the key that keeps a device from being listed twice.
    const fs::path inside = target.is_absolute() ? root / target.relative_path() : link.parent_path() / target;
    return inside.lexically_normal();
}

std::string AsSeenFromRoot(const fs::path& root, const fs::path& inside) {
    return "/" + inside.lexically_relative(root).generic_string();
}

std::string Problem(const fs::path& device, const UserIdentity& user, const IdName& groupName, const IdName& userName) {
    struct stat status {};
    if (::stat(device.c_str(), &status) != 0) return std::error_code(errno, std::generic_category()).message();
    return AccessProblem(status.st_uid, status.st_gid, status.st_mode, user, groupName, userName);
}

}  // namespace

UserIdentity UserIdentity::OfThisProcess() {
    UserIdentity user;
    user.uid = ::geteuid();
    // getgroups need not include the effective group, so it is added separately; a duplicate does
    // no harm, as the list is only searched.
    user.groups.push_back(::getegid());
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> more(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, more.data());
        if (got > 0) user.groups.insert(user.groups.end(), more.begin(), more.begin() + got);
    }
    return user;
}

std::string SystemGroupName(unsigned gid) {
    const group* entry = ::getgrgid(static_cast<gid_t>(gid));
    return entry && entry->gr_name ? std::string(entry->gr_name) : std::to_string(gid);
}

std::string SystemUserName(unsigned uid) {
    const passwd* entry = ::getpwuid(static_cast<uid_t>(uid));
    return entry && entry->pw_name ? std::string(entry->pw_name) : std::to_string(uid);
}

// The first class that matches decides, as in the kernel: an owner without rights is refused even
// when the group has them. With mode 0660 and group dialout an outsider gets "not in group
// dialout"; with 0600 and owner root, "only root may open it".
std::string AccessProblem(uid_t owner, gid_t group, mode_t mode, const UserIdentity& user, const IdName& groupName,
                          const IdName& userName) {
    constexpr mode_t READ_WRITE_OWNER = S_IRUSR | S_IWUSR;
    constexpr mode_t READ_WRITE_GROUP = S_IRGRP | S_IWGRP;
    constexpr mode_t READ_WRITE_OTHERS = S_IROTH | S_IWOTH;
    if (user.uid == 0) return {};
    if (user.uid == owner) return (mode & READ_WRITE_OWNER) == READ_WRITE_OWNER ? std::string() : "no read and write permission";
    const bool inGroup = std::find(user.groups.begin(), user.groups.end(), group) != user.groups.end();
    if (inGroup) return (mode & READ_WRITE_GROUP) == READ_WRITE_GROUP ? std::string() : "no read and write permission";
    if ((mode & READ_WRITE_OTHERS) == READ_WRITE_OTHERS) return {};
    if ((mode & READ_WRITE_GROUP) == READ_WRITE_GROUP) return "not in group " + groupName(group);
    return "only " + userName(owner) + " may open it";
}

std::vector<SerialDevice> FindSerialDevices(const fs::path& root, const UserIdentity& user, const IdName& groupName,
                                            const IdName& userName) {
    std::map<fs::path, SerialDevice> byTarget;
    std::error_code error;
    // Passing `error` turns a missing folder into an empty range instead of an exception, so the
    // second pass still runs.
    for (const fs::directory_entry& entry : fs::directory_iterator(root / BY_ID_FOLDER, error)) {
        const fs::path target = LinkTarget(root, entry.path());
        if (target.empty() || !fs::exists(target, error)) continue;
        SerialDevice& device = byTarget[target];
        // Two names for one device (udev makes one per interface on some adapters): the first by name stays.
        const std::string name = entry.path().filename().string();
        if (!device.byIdName.empty() && device.byIdName < name) continue;
        device.byIdName = name;
        device.path = AsSeenFromRoot(root, entry.path());
        device.kernelName = target.filename().string();
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "dev", error)) {
        const std::string name = entry.path().filename().string();
        if (!HasKernelPrefix(name) || byTarget.count(entry.path().lexically_normal())) continue;
        byTarget[entry.path().lexically_normal()] = {AsSeenFromRoot(root, entry.path()), "", name, ""};
    }
    std::vector<SerialDevice> devices;
    for (auto& [target, device] : byTarget) {
        // Checks the map key, since device.path is written as seen from `root` and may not exist
        // on the real system.
        device.problem = Problem(target, user, groupName, userName);
        devices.push_back(std::move(device));
    }
    std::sort(devices.begin(), devices.end(), KernelOrder);
    return devices;
}

}  // namespace commlink
