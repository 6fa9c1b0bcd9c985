// The serial port and the receive thread against the simulated instrument on a pseudo-terminal, in real
// time: one run of each exchange the instrument knows.

#include "common/atomic_file.h"
#include "link/comm_link.h"
#include "link/comm_thread.h"
#include "protocol/protocol.h"
#include "recording_events.h"
#include "link/serial_port.h"
#include "support/simulator_process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace commlink {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the real port, link and receive thread against a simulator in a process of its own. A test
// calls Start once, then Exchange for each command.
class LinkE2eTest : public ::testing::Test {
protected:
    // The simulator prints the path of its device as its first line, and the port opens that. An
    // ASSERT in here leaves only Start, not the test that called it.
    void Start(std::vector<std::string> options) {
        m_simulator = std::make_unique<testsupport::CSimulatorProcess>(std::move(options));
        ASSERT_TRUE(m_simulator->Started());
        const std::optional<std::string> device = m_simulator->ReadLine();
        ASSERT_TRUE(device);
        m_port = std::make_unique<CSerialPort>(device->c_str());
        ASSERT_TRUE(m_port->IsOpen());
        ASSERT_TRUE(m_port->SetBaudRate(115200));
        ASSERT_TRUE(m_port->SetHandshake(0, 100, 100, 0x11, 0x13));
        // The link and m_param must both know the port before the thread starts, because the
        // thread works through them.
        m_link.AttachPort(m_port.get());
        m_param = {m_port.get(), &m_link};
        ASSERT_TRUE(m_port->StartThread(CommThread, &m_param));
    }
    void TearDown() override {
        // The link lets go of the port before the port is destroyed, so it never holds a dangling
        // pointer. This also works when Start stopped halfway and m_port is still null.
        m_link.AttachPort(nullptr);
        m_port.reset();
    }

    // Sends `command` a byte at a time, making ready for `length` reply bytes before the last one, as the
    // state machine does, and returns the reply.
    Bytes Exchange(const Bytes& command, std::uint16_t length) {
        // The bound i + 1 < size() leaves out the last byte without wrapping around at size zero.
        // The command must still not be empty, since back() is called below.
        for (size_t i = 0; i + 1 < command.size(); ++i) EXPECT_TRUE(m_link.SendByte(command[i]));
        m_link.ExpectReply(length);
        EXPECT_TRUE(m_link.SendByte(command.back()));
        // m_events counts responses over the whole test, so the target rises by one with each
        // exchange. A timeout returns no bytes, which the caller's comparison then reports.
        if (!m_events.WaitForResponses(++m_responses)) return {};
        const auto reply = m_link.Reply();
        return Bytes(reply.begin(), reply.end());
    }

    testsupport::TempFolder m_folder;
    std::unique_ptr<testsupport::CSimulatorProcess> m_simulator;
    testing_support::RecordingEvents m_events;
    CCommLink m_link{m_events};
    std::unique_ptr<CSerialPort> m_port;
    CommThreadParam m_param;
    long m_responses = 0;
};

TEST_F(LinkE2eTest, HelloIdentifyCounterAndSweep) {
    Start({"--input-hz", "1000000", "--time-scale", "0.01", "--identity", "BENCH"});
    EXPECT_EQ(Exchange({protocol::CMD_HELLO}, 1), Bytes{protocol::REPLY_HELLO});
    // The five letters of the identity are filled up with zeros to eight bytes.
    EXPECT_EQ(Exchange({protocol::CMD_IDENTIFY}, 8), (Bytes{'B', 'E', 'N', 'C', 'H', 0, 0, 0}));
    EXPECT_EQ(Exchange({protocol::CMD_COUNTER_SETUP, 0x04}, 1), Bytes{protocol::REPLY_COUNTER_SETUP});
    // One million in a 1 s gate, least significant byte first.
    EXPECT_EQ(Exchange({protocol::CMD_COUNTER_READ}, 3), (Bytes{0x40, 0x42, 0x0F}));
    EXPECT_EQ(Exchange({protocol::CMD_SWEEP_SETUP, 0, 0, 0, 1, 0, 0, 1, 0}, 1), Bytes{protocol::REPLY_SWEEP_SETUP});
    // 1024 bytes are 512 samples of two bytes, low byte first. The loop looks at the high bytes at
    // odd positions; at most 0x03 there means no sample exceeds 1023.
    const Bytes samples = Exchange({protocol::CMD_SWEEP_READ}, 1024);
    ASSERT_EQ(samples.size(), 1024u);
    for (size_t i = 1; i < samples.size(); i += 2) EXPECT_LE(samples[i], 0x03) << "sample " << i / 2;
}

TEST_F(LinkE2eTest, ChipWriteThenReadAndFirmwareUpgrade) {
    const auto image = m_folder / "chip.bin";
    ASSERT_FALSE(fileio::WriteFileAtomically(image, std::string(16, '\xFF')));
    Start({"--chip-image", image.string()});
    // An I2C chip of 16 bytes.
    const Bytes setup{protocol::CMD_CHIP_SETUP, 0x80, 16, 0, 0x01, 0x20, 0x10, 0x10, 0x08, 0xA0, 0, 0x10, 0, 12};
    // The content runs from 0x30 to 0x3F, so no byte equals the 0xFF the image starts with, and a
    // byte left unwritten would show.
    Bytes content(16);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(0x30 + i);

    EXPECT_EQ(Exchange(setup, 1), Bytes{protocol::REPLY_CHIP_SETUP});
    EXPECT_EQ(Exchange({protocol::CMD_CHIP_WRITE}, 1), Bytes{protocol::REPLY_NEXT});
    // The 16 bytes go out in two blocks of eight. The first is answered with a request for more,
    // the second with done.
    EXPECT_EQ(Exchange(Bytes(content.begin(), content.begin() + 8), 1), Bytes{protocol::REPLY_NEXT});
    EXPECT_EQ(Exchange(Bytes(content.begin() + 8, content.end()), 1), Bytes{protocol::REPLY_DONE});

    // The read needs a setup of its own. Comparing the image file afterwards shows that the bytes
    // reached the file as well as the reply.
    EXPECT_EQ(Exchange(setup, 1), Bytes{protocol::REPLY_CHIP_SETUP});
    EXPECT_EQ(Exchange({protocol::CMD_CHIP_READ}, 16), content);
    EXPECT_EQ(fileio::ReadWholeFile(image), std::string(content.begin(), content.end()));

    EXPECT_EQ(Exchange({protocol::CMD_UPGRADE}, 1), Bytes{protocol::REPLY_UPGRADE});
    EXPECT_EQ(Exchange(Bytes(protocol::UPGRADE_SYNC.begin(), protocol::UPGRADE_SYNC.end()), 1), Bytes{protocol::REPLY_NEXT});
    // An Intel HEX record with four data bytes at address 0. Its bytes add up to 0x0E, and the
    // checksum 0xF2 brings the sum to 0x100.
    const std::string data = ":0400000001020304F2";
    EXPECT_EQ(Exchange(Bytes(data.begin(), data.end()), 1), Bytes{protocol::REPLY_NEXT});
    // The newline closes the data record; the end-of-file record after it has to bring the final
    // reply.
    const std::string end = "\n:00000001FF";
    EXPECT_EQ(Exchange(Bytes(end.begin(), end.end()), 1), Bytes{protocol::REPLY_DONE});
}

}  // namespace
}  // namespace commlink
