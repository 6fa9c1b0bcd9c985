/*
 * Checks how the [COM Setting] section of a settings file becomes a line configuration, and how
 * port names turn into devices and list positions. Most tests write a small settings file, read it
 * back through CProfile and compare the resulting fields, flag bits or device path. The selection
 * test needs no file, since it works on names and indexes alone.
 */
#include "link/port_settings.h"

#include "common/atomic_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace commlink {
namespace {

namespace fs = std::filesystem;

class PortSettingsTest : public ::testing::Test {
protected:
    // Each call overwrites the same meter.ini, so a loop can go through many settings in one
    // folder. WriteFileAtomically yields a false value on success.
    settings::CProfile Profile(const std::string& text) {
        const fs::path file = m_temp / "meter.ini";
        EXPECT_FALSE(fileio::WriteFileAtomically(file, text));
        return settings::CProfile(file);
    }
    testsupport::TempFolder m_temp;
};

TEST_F(PortSettingsTest, MissingSectionGivesTheDefaultLine) {
    const CPortSettings port = CPortSettings::Read(Profile("[Afm]\nRFCLK=1\n"));
    EXPECT_EQ(port.m_strPort, "COM1");
    EXPECT_EQ(port.m_CommConfig.BaudRate, 115200u);
    EXPECT_EQ(port.m_CommConfig.ByteSize, 8);
    EXPECT_EQ(port.m_CommConfig.Parity, 0);
    EXPECT_EQ(port.m_CommConfig.StopBits, 0);
    EXPECT_EQ(port.m_CommConfig.dwProviderSubType, 1u);
    EXPECT_EQ(port.HandshakeFlags(), 0);
    EXPECT_EQ(port.StatusText(), "COM1\r\n115200\r\n8 bit");
}

// DtrControl sits at bits 4 and 5 and RtsControl at bits 12 and 13, so RtsControl=2 with
// DtrControl=1 gives 0x2000 | 0x0010 = 0x2010. The handshake values fit the two fields ORed
// together: 2 | 1 = 3. The flow bits for OutX, InX, CTS and DSR leave it at 0.
TEST_F(PortSettingsTest, KeysFillTheirBitsAndOnlyTheControlFieldsChooseTheHandshake) {
    struct Case {
        const char* keys;
        std::uint32_t flags;
        int handshake;
    } cases[] = {
        {"DtrControl=1", 0x0010, 1},
        {"DtrControl=2", 0x0020, 2},  // RTS/CTS, not a DTR handshake
        {"RtsControl=1", 0x1000, 1},
        {"RtsControl=2\nDtrControl=1", 0x2010, 3},
        {"DtrControl=7", 0x0030, 3},  // cut to two bits
        {"OutX=1", 0x0100, 0},
        {"InX=1\nOutxCtsFlow=1\nOutxDsrFlow=1", 0x020C, 0},
    };
    for (const Case& c : cases) {
        const CPortSettings port = CPortSettings::Read(Profile(std::string("[COM Setting]\n") + c.keys + "\n"));
        EXPECT_EQ(port.m_CommConfig.Flags, c.flags) << c.keys;
        EXPECT_EQ(port.HandshakeFlags(), c.handshake) << c.keys;
    }
}

// ByteSize=263 is 0x107; its low byte is 7, and that is also what the status text shows.
TEST_F(PortSettingsTest, NarrowFieldsKeepTheirLowBits) {
    const CPortSettings port =
        CPortSettings::Read(Profile("[COM Setting]\nPort=COM2\nBaudRate=9600\nByteSize=263\nParity=2\nStopBits=2\n"));
    EXPECT_EQ(port.m_CommConfig.ByteSize, 7);
    EXPECT_EQ(port.m_CommConfig.Parity, 2);
    EXPECT_EQ(port.StatusText(), "COM2\r\n9600\r\n7 bit");
}

// COMn stands for /dev/ttyS(n-1) in either letter case, unless the section has a key of that name,
// as COM2 has here. A full path passes unchanged and a bare name gets /dev/ in front. Number 0
// gives an empty path, as there is nothing below ttyS0.
TEST_F(PortSettingsTest, PortNamesMapToDevices) {
    const settings::CProfile profile = Profile("[COM Setting]\nCOM2=/dev/ttyUSB0\n");
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},      {"COM2", "/dev/ttyUSB0"}, {"com4", "/dev/ttyS3"},
        {"COM5", "/dev/ttyS4"},      {"COM7", "/dev/ttyS6"},   {"/tmp/sim-port", "/tmp/sim-port"},
        {"ttyACM0", "/dev/ttyACM0"},
        {"COM0", ""},  // no such port: not COM1's device
        {"com00", ""},
    };
    for (const auto& [port, device] : cases) EXPECT_EQ(DevicePathForPort(port, profile), device) << port;
}

TEST(PortSelection, PreselectsFromComNamesAndNeverCorruptsOthers) {
    // Only COM1 to COM4 have a list position, 0 to 3. COM10 must not pass for COM1 because it
    // starts the same way.
    const std::pair<const char*, int> preselect[] = {
        {"COM1", 0}, {"COM3", 2}, {"com4", 3}, {"COM5", -1}, {"COM", -1}, {"COM10", -1}, {"/dev/ttyS1", -1},
    };
    for (const auto& [port, index] : preselect) EXPECT_EQ(PreselectedPortIndex(port), index) << port;

    struct Case {
        const char* port;
        int index;
        const char* after;
    } cases[] = {
        {"COM1", 2, "COM3"}, {"COM3", -1, "COM1"}, {"COM", 1, "COM2"},
        {"/dev/ttyUSB0", 3, "COM4"}, {"/dev/ttyUSB0", -1, "/dev/ttyUSB0"},
    };
    // A chosen index always wins and gives COM(index + 1). With -1, nothing chosen, a COM name
    // becomes COM1 while a device path is kept.
    for (const Case& c : cases) EXPECT_EQ(PortAfterSelection(c.port, c.index), c.after) << c.port << " " << c.index;
    // A device from the list of the machine's serial devices is taken as its path.
    for (const char* port : {"COM2", "/dev/ttyS1"})
        EXPECT_EQ(PortAfterSelection(port, -1, "/dev/serial/by-id/usb-x-if00"), "/dev/serial/by-id/usb-x-if00") << port;
}

}  // namespace
}  // namespace commlink
