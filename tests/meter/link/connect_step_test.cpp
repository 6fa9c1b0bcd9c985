#include "link/comm_link.h"
#include "link/connect_step.h"
#include "link/exact_speed.h"
#include "support/pseudo_terminal.h"
#include "recording_events.h"
#include "support/temp_folder.h"
#include "support/child_run.h"
#include "link/serial_devices.h"

#include "common/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

namespace commlink {
namespace {

class ConnectStepTest : public ::testing::Test {
protected:
    CPortSettings Settings(const std::string& comSection) {
        const auto file = m_folder / "meter.ini";
        EXPECT_FALSE(fileio::WriteFileAtomically(file, "[COM Setting]\n" + comSection));
        return CPortSettings::Read(settings::CProfile(file));
    }
    // Connects as the window does: the port named in the settings file `ini`.
    ConnectResult ConnectAsSet(const std::string& ini) {
        const auto file = m_folder / "meter.ini";
        EXPECT_FALSE(fileio::WriteFileAtomically(file, ini));
        const settings::CProfile profile(file);
        const CPortSettings line = CPortSettings::Read(profile);
        return OpenPort(line, DevicePathForPort(line.m_strPort, profile), m_port, m_param, m_link);
    }

    testsupport::TempFolder m_folder;
    testing_support::RecordingEvents m_events;
    CCommLink m_link{m_events};
    std::unique_ptr<CSerialPort> m_port;
    CommThreadParam m_param;
};

// The bare system text ("No such file or directory") named neither the port nor what to do.
TEST_F(ConnectStepTest, MissingOrBusyDeviceGivesTheSystemTextThePortAndNoPort) {
    const std::string none = (m_folder / "none").string();
    const ConnectResult missing = ConnectAsSet("[COM Setting]\nPort=" + none + "\n");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.rfind("No such file or directory: there is no serial port " + none + ".", 0), 0u)
        << missing.error;
    EXPECT_NE(missing.error.find("Config"), std::string::npos) << missing.error;
    EXPECT_FALSE(m_port);

    testing_support::PseudoTerminal terminal;
    CSerialPort holder(terminal.Device().c_str());
    ASSERT_TRUE(holder.IsOpen());
    const ConnectResult busy = OpenPort(Settings(""), terminal.Device(), m_port, m_param, m_link);
    EXPECT_EQ(busy.error.rfind("Device or resource busy: another program has COM1 (" + terminal.Device() + ") open", 0),
              0u)
        << busy.error;
    EXPECT_FALSE(m_port);
}

// COM0 is no port. It used to open /dev/ttyS0, the device of COM1.
TEST_F(ConnectStepTest, Com0FailsAsAMissingDevice) {
    const ConnectResult result = ConnectAsSet("[COM Setting]\nPort=COM0\n");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.rfind(std::string(std::strerror(ENOENT)) + ": COM0 names no serial port", 0), 0u)
        << result.error;
    EXPECT_FALSE(m_port);
}

// A port of group dialout that the user is not in gave the bare "Permission denied". The open runs in a
// child as an unprivileged user, since root may open anything.
TEST_F(ConnectStepTest, APortTheUserMayNotOpenNamesTheGroupToJoin) {
    const std::string device = (m_folder / "ttyUSB7").string();
    ASSERT_FALSE(fileio::WriteFileAtomically(device, ""));
    ASSERT_EQ(::chmod(m_folder.Path().c_str(), 0755), 0);
    const gid_t group = 20;  // dialout on Debian; the text takes the name the system has for it
    ASSERT_EQ(::chown(device.c_str(), 0, group), 0);
    ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
    const CPortSettings settings = Settings("");
    const testsupport::ChildOutcome outcome = testsupport::RunInChild(
        [&] {
            CCommLink link{m_events};
            std::unique_ptr<CSerialPort> port;
            CommThreadParam param;
            return OpenPort(settings, device, port, param, link).error;
        },
        testsupport::ChildIdentity::Unprivileged);
    if (outcome.status == testsupport::ChildOutcome::Status::CannotDropPrivileges) GTEST_SKIP() << "cannot drop root";
    ASSERT_EQ(outcome.status, testsupport::ChildOutcome::Status::Finished);
    const std::string groupName = SystemGroupName(group);
    EXPECT_EQ(outcome.text.rfind(std::string(std::strerror(EACCES)) + ": you may not open COM1 (" + device + ")", 0),
              0u)
        << outcome.text;
    EXPECT_NE(outcome.text.find("sudo adduser $USER " + groupName), std::string::npos) << outcome.text;
}

// 14400 has no B-constant: the port used to open at 19200 while the status said 14400. Values that are no
// speed at all ended at 19200 too; now they are refused, named, before any device is opened.
TEST_F(ConnectStepTest, LineSpeedIsSetExactlyOrRefusedNamingTheValue) {
    testing_support::PseudoTerminal terminal;
    terminal.OpenObserver();
    const CPortSettings exact = Settings("BaudRate=14400\n");
    const ConnectResult opened = OpenPort(exact, terminal.Device(), m_port, m_param, m_link);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_EQ(ExactOutputSpeed(terminal.ObserverDescriptor()), 14400u);
    EXPECT_NE(exact.StatusText().find("\r\n14400\r\n"), std::string::npos);
    ClosePort(m_port, m_link);

    for (const char* value : {"-1", "abc", "0", "99999999999"}) {
        SCOPED_TRACE(value);
        const ConnectResult refused =
            OpenPort(Settings("BaudRate=" + std::string(value) + "\n"), terminal.Device(), m_port, m_param, m_link);
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.error.find("BaudRate=" + std::string(value) + " "), std::string::npos) << refused.error;
        EXPECT_FALSE(m_port);
    }
}

// These gave the bare "Inappropriate ioctl for device" or, for an empty Port, "Is a directory" (of /dev/).
TEST_F(ConnectStepTest, WhatIsNoSerialPortIsNamed) {
    const std::string file = (m_folder / "plain file").string();
    const std::string pipe = (m_folder / "pipe").string();
    ASSERT_FALSE(fileio::WriteFileAtomically(file, "text"));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& device : {file, std::string("/dev/null"), pipe, m_folder.Path().string()}) {
        SCOPED_TRACE(device);
        const ConnectResult result = OpenPort(Settings(""), device, m_port, m_param, m_link);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("is not a serial port: " + device), std::string::npos) << result.error;
        EXPECT_FALSE(m_port);
    }
    EXPECT_NE(OpenPort(Settings(""), file, m_port, m_param, m_link).error.find(std::strerror(ENOTTY)), std::string::npos);

    const ConnectResult result = ConnectAsSet("[COM Setting]\nPort=\n");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("Port= in [COM Setting] is empty"), std::string::npos) << result.error;
}

TEST_F(ConnectStepTest, ConnectTwiceAppliesSettingsAgainWithoutASecondThread) {
    testing_support::PseudoTerminal terminal;
    terminal.OpenObserver();
    ASSERT_TRUE(OpenPort(Settings("BaudRate=115200\n"), terminal.Device(), m_port, m_param, m_link).ok);
    CSerialPort* const first = m_port.get();
    const termios before = terminal.ObservedSettings();
    EXPECT_EQ(cfgetospeed(&before), B115200);

    const ConnectResult again = OpenPort(Settings("BaudRate=9600\nRtsControl=2\n"), terminal.Device(), m_port, m_param, m_link);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(m_port.get(), first);
    const termios observed = terminal.ObservedSettings();
    EXPECT_EQ(cfgetospeed(&observed), B9600);
    EXPECT_NE(observed.c_cflag & CRTSCTS, 0u);

    // The one receive thread delivers a reply.
    m_link.ExpectReply(1);
    EXPECT_TRUE(m_link.SendByte(0x80));
    EXPECT_EQ(terminal.Receive(1), std::vector<std::uint8_t>{0x80});
    terminal.Send({0xA0});
    EXPECT_TRUE(m_events.WaitForResponses(1));

    ClosePort(m_port, m_link);
    EXPECT_FALSE(m_port);
    EXPECT_FALSE(m_link.SendByte(0x80));
}

}  // namespace
}  // namespace commlink
