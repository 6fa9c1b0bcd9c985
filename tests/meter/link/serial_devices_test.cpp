/*
 * Builds a throwaway /dev tree of plain files and symlinks, checks which entries FindSerialDevices
 * lists, in what order and with what access problem, and then checks AccessProblem alone against a
 * table of users, groups and modes. FakeDev supplies the root folder, the calling user's identity
 * and the two functions that turn ids into names, so the expected texts don't depend on the
 * accounts of the machine. A test first adds its devices and links and then calls Find, which
 * looks at the tree as it stands at that moment.
 */
#include "link/serial_devices.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace commlink {
namespace {

namespace fs = std::filesystem;

constexpr const char* FTDI = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
constexpr const char* ARDUINO = "usb-Arduino__www.arduino.cc__0043_5573932393735151F0B1-if00";

// A /dev tree of plain files and links, each made readable and writable as `mode` says.
class FakeDev {
public:
    void Device(const std::string& name, mode_t mode = 0666) {
        fs::create_directories(m_root / "dev");
        // The stream creates the file with 0666 less the umask, for example 0644 under umask 022,
        // so the chmod after it is what gives the exact mode.
        std::ofstream(m_root / "dev" / name).put('\0');
        ::chmod((m_root / "dev" / name).c_str(), mode);
    }
    void ById(const std::string& name, const fs::path& target) {
        fs::create_directories(m_root / "dev/serial/by-id");
        // The target is stored as given and need not exist. A relative one counts from by-id, so
        // ../../ttyUSB1 means dev/ttyUSB1.
        fs::create_symlink(target, m_root / "dev/serial/by-id" / name);
    }
    [[nodiscard]] gid_t Group() const {
        struct stat status {};
        ::stat(m_root.Path().c_str(), &status);
        return status.st_gid;
    }
    [[nodiscard]] uid_t Owner() const {
        struct stat status {};
        ::stat(m_root.Path().c_str(), &status);
        return status.st_uid;
    }
    // Someone else, in no group, unless `groups` says otherwise.
    [[nodiscard]] std::vector<SerialDevice> Find(std::vector<gid_t> groups = {}) const {
        // A uid other than the owner's keeps the owner bits out of play. When the tests run as
        // root it becomes 4242, so root's free pass does not apply either.
        const UserIdentity stranger{Owner() + 4242, std::move(groups)};
        return FindSerialDevices(m_root.Path(), stranger, [this](unsigned gid) {
            return gid == Group() ? std::string("dialout") : std::to_string(gid);
        }, [this](unsigned uid) { return uid == Owner() ? std::string("root") : std::to_string(uid); });
    }

private:
    testsupport::TempFolder m_root;
};

TEST(FindSerialDevices, ByIdNamesBesideTheKernelNamesInKernelOrder) {
    FakeDev dev;
    // ttyS0, ttyUSB, ttyUSBx and null must not be listed. ttyUSB10 is made before ttyUSB2 but must
    // follow it, by number and not by text.
    for (const char* name : {"ttyUSB1", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "ttyUSB", "ttyUSBx", "null"})
        dev.Device(name);
    dev.ById(FTDI, "../../ttyUSB1");
    dev.ById(ARDUINO, "/dev/ttyACM0");          // an absolute link points into the same tree
    dev.ById("usb-gone-if00", "../../ttyUSB7");  // an adapter pulled a moment ago
    const std::vector<SerialDevice> expected = {
        {"/dev/serial/by-id/" + std::string(ARDUINO), ARDUINO, "ttyACM0", ""},
        {"/dev/serial/by-id/" + std::string(FTDI), FTDI, "ttyUSB1", ""},
        {"/dev/ttyUSB2", "", "ttyUSB2", ""},
        {"/dev/ttyUSB10", "", "ttyUSB10", ""},
    };
    EXPECT_EQ(dev.Find(), expected);
}

TEST(FindSerialDevices, NoDevices) {
    FakeDev empty;
    EXPECT_TRUE(empty.Find().empty()) << "no dev folder at all";
    FakeDev onBoardOnly;
    onBoardOnly.Device("ttyS0");
    onBoardOnly.Device("ttyS1");
    EXPECT_TRUE(onBoardOnly.Find().empty());
}

TEST(FindSerialDevices, DeviceWithoutAccessSaysWhy) {
    FakeDev dev;
    dev.Device("ttyUSB0", 0660);
    dev.Device("ttyUSB1", 0600);
    dev.Device("ttyACM0", 0666);
    dev.ById(FTDI, "../../ttyUSB0");
    // ttyACM0 sorts first, so index 0 is the 0666 device, 1 is ttyUSB0 with 0660 and 2 is ttyUSB1
    // with 0600.
    const std::vector<SerialDevice> stranger = dev.Find();
    ASSERT_EQ(stranger.size(), 3u);
    EXPECT_EQ(stranger[0].problem, "");
    EXPECT_EQ(stranger[1].problem, "not in group dialout");
    EXPECT_EQ(stranger[2].problem, "only root may open it");
    const std::vector<SerialDevice> member = dev.Find({dev.Group()});
    EXPECT_EQ(member[1].problem, "") << "a member of the device's group";
}

TEST(AccessProblem, OwnerGroupOthersAndRoot) {
    const auto names = [](unsigned id) { return "#" + std::to_string(id); };
    struct Case {
        uid_t uid;
        std::vector<gid_t> groups;
        mode_t mode;
        const char* problem;
    } cases[] = {
        {1000, {20}, 0660, ""},
        {1000, {}, 0660, "not in group #20"},
        {1000, {}, 0666, ""},
        {1000, {20}, 0640, "no read and write permission"},
        {5, {}, 0600, ""},
        {5, {}, 0400, "no read and write permission"},
        {1000, {}, 0600, "only #5 may open it"},
        {0, {}, 0000, ""},
    };
    for (const Case& test : cases) {
        // The device belongs to uid 5 and group 20 in all rows. Reading alone is not enough: 0640
        // fails for a group member and 0400 for the owner.
        EXPECT_EQ(AccessProblem(5, 20, test.mode, {test.uid, test.groups}, names, names), test.problem)
            << "uid " << test.uid << " mode " << std::oct << test.mode;
    }
}

}  // namespace
}  // namespace commlink
