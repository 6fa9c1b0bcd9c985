// Finding the instrument among devices of every kind: two simulated instruments, a device that never
// answers, one that another program holds and one the user may not open.

#include "link/instrument_search.h"
#include "link/serial_port.h"
#include "protocol/protocol.h"
#include "support/pseudo_terminal.h"
#include "support/simulator_process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace commlink {
namespace {

// Only the speed and the data bits are set here; the rest of the line settings stays as
// CPortSettings constructs it.
CPortSettings LineSettings() {
    CPortSettings settings;
    settings.m_CommConfig.BaudRate = 115200;
    settings.m_CommConfig.ByteSize = 8;
    return settings;
}

// The first line a simulator prints is taken as its device path, so call this once for each
// simulator. If no line comes, the path is empty. The check is an EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value.
std::string StartedDevice(testsupport::CSimulatorProcess& simulator) {
    EXPECT_TRUE(simulator.Started());
    return simulator.ReadLine().value_or("");
}

TEST(InstrumentSearch, ListsWhoAnsweredAndSendsNothingToHeldOrBarredDevices) {
    testsupport::CSimulatorProcess first({"--identity", "SIM A"});
    testsupport::CSimulatorProcess second({"--identity", "SIM B"});
    const std::string firstDevice = StartedDevice(first);
    const std::string secondDevice = StartedDevice(second);
    testing_support::PseudoTerminal silent;
    testing_support::PseudoTerminal held;
    testing_support::PseudoTerminal barred;
    // This must stay open until the search is over, because it is what makes the held device count
    // as in use.
    const CSerialPort otherProgram(held.Device().c_str());
    ASSERT_TRUE(otherProgram.IsOpen());

    // The barred device is a pseudo terminal like the silent one; the reason in its last field is
    // what sets it apart.
    const std::vector<SerialDevice> devices = {
        {firstDevice, "usb-Sim_A-if00", "ttyUSB0", ""},
        {silent.Device(), "", "pts", ""},
        {held.Device(), "", "pts", ""},
        {secondDevice, "", "pts", ""},
        {barred.Device(), "", "pts", "not in group dialout"},
    };
    std::vector<std::size_t> progress;
    const std::vector<SearchAnswer> answers =
        SearchForInstruments(LineSettings(), devices, [&](std::size_t done) { progress.push_back(done); });

    // The entries follow the order of the devices, with an empty identification wherever nobody
    // answered.
    struct Expected {
        SearchOutcome outcome;
        const char* identification;
    } const expected[] = {
        {SearchOutcome::Answered, "SIM A"}, {SearchOutcome::Silent, ""}, {SearchOutcome::InUse, ""},
        {SearchOutcome::Answered, "SIM B"}, {SearchOutcome::CannotOpen, ""},
    };
    // A mismatch must end the test here, as the loop below uses one index for both lists.
    ASSERT_EQ(answers.size(), std::size(expected));
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i].device, devices[i]) << i;
        EXPECT_EQ(answers[i].outcome, expected[i].outcome) << i;
        EXPECT_EQ(answers[i].identification, expected[i].identification) << i;
    }
    EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
    // The one that never answers heard the hello and nothing more; the held and the barred one nothing.
    EXPECT_EQ(silent.Receive(2, 200), std::vector<std::uint8_t>{protocol::CMD_HELLO});
    EXPECT_TRUE(held.Receive(1, 200).empty());
    EXPECT_TRUE(barred.Receive(1, 200).empty());

    // The answers that are kept stay in device order, so found[0] is SIM A.
    const std::vector<SearchAnswer> found = Answered(answers);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(SearchLine(found[0]), firstDevice + " (ttyUSB0): SIM A");
    EXPECT_EQ(SearchSummary(answers),
              "2 instruments found on 5 devices (1 without answer, 1 in use by another program, 1 not opened)");
}

}  // namespace
}  // namespace commlink
