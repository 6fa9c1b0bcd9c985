/*
 * Exercises the event register, its enable mask and the service request mask, and the status byte
 * computed from them. Each test, and each table row, builds its own registers, so no event carries
 * over between cases. New registers already hold the power-on event, which a test must clear, read
 * or allow for before it expects other values.
 */
#include "scpi/status_registers.h"
#include "scpi/scpi_error.h"

#include <gtest/gtest.h>

namespace scpi {
namespace {

TEST(StatusRegisters, PowerOnIsTheOnlyEventAtTheStartAndReadingClearsIt) {
    CStatusRegisters registers;
    EXPECT_EQ(registers.ReadAndClearEsr(), ESR_POWER_ON);
    EXPECT_EQ(registers.ReadAndClearEsr(), 0);
    EXPECT_EQ(registers.EventEnable(), 0);
    EXPECT_EQ(registers.ServiceRequestEnable(), 0);
}

TEST(StatusRegisters, AnErrorSetsTheBitOfItsClass) {
    // The class follows the code's value: 101, a positive code, counts as a device error just as
    // QUEUE_OVERFLOW does, while NO_ERROR sets no bit.
    const struct {
        int code;
        int esr;
    } cases[] = {
        {UNDEFINED_HEADER, ESR_COMMAND_ERROR},
        {INVALID_BLOCK_DATA, ESR_COMMAND_ERROR},
        {DATA_OUT_OF_RANGE, ESR_EXECUTION_ERROR},
        {QUEUE_OVERFLOW, ESR_DEVICE_ERROR},
        {101, ESR_DEVICE_ERROR},
        {-410, ESR_QUERY_ERROR},
        {NO_ERROR, 0},
    };
    for (const auto& c : cases) {
        CStatusRegisters registers;
        // Without this the power-on bit would still be set and join the error's bit in the value
        // read below.
        registers.Clear();
        registers.NoteError(c.code);
        EXPECT_EQ(registers.ReadAndClearEsr(), c.esr) << c.code;
        EXPECT_EQ(registers.ReadAndClearEsr(), 0) << c.code;
    }
}

// The event summary counts only the enabled events, the master summary only the enabled summaries.
TEST(StatusRegisters, StatusByteSummarisesWhatItsEnablesSelect) {
    constexpr int ALL = REGISTER_MAX;
    const struct {
        int ese;
        int sre;
        bool errorQueued;
        bool messageAvailable;
        int stb;
    } cases[] = {
        {0, 0, false, false, 0},  // the power-on event is not enabled
        {ESR_COMMAND_ERROR, 0, false, false, 0},
        {ESR_POWER_ON, 0, false, false, STB_EVENT_STATUS},
        {ALL, ALL, false, false, STB_EVENT_STATUS | STB_MASTER_SUMMARY},
        {0, 0, true, true, STB_ERROR_QUEUE | STB_MESSAGE_AVAILABLE},
        {0, STB_MESSAGE_AVAILABLE, true, false, STB_ERROR_QUEUE},
        {0, STB_MESSAGE_AVAILABLE, false, true, STB_MESSAGE_AVAILABLE | STB_MASTER_SUMMARY},
        {0, STB_ERROR_QUEUE, true, false, STB_ERROR_QUEUE | STB_MASTER_SUMMARY},
        {ESR_POWER_ON, STB_ERROR_QUEUE, false, false, STB_EVENT_STATUS},
    };
    // The registers are not cleared here, so power-on is the one pending event: enabling
    // ESR_COMMAND_ERROR gives 0, enabling ESR_POWER_ON gives STB_EVENT_STATUS.
    for (const auto& c : cases) {
        CStatusRegisters registers;
        registers.SetEventEnable(c.ese);
        registers.SetServiceRequestEnable(c.sre);
        EXPECT_EQ(registers.StatusByte(c.errorQueued, c.messageAvailable), c.stb)
            << "ESE " << c.ese << " SRE " << c.sre << " queued " << c.errorQueued << " MAV " << c.messageAvailable;
    }
}

TEST(StatusRegisters, ClearEmptiesTheEventsAndKeepsTheEnables) {
    CStatusRegisters registers;
    registers.SetEventEnable(ESR_OPERATION_COMPLETE);
    registers.SetServiceRequestEnable(REGISTER_MAX);
    // The master summary bit cannot select itself, so it is dropped from the mask when
    // REGISTER_MAX is set.
    EXPECT_EQ(registers.ServiceRequestEnable(), REGISTER_MAX & ~STB_MASTER_SUMMARY);
    registers.NoteOperationComplete();
    EXPECT_EQ(registers.StatusByte(false, false), STB_EVENT_STATUS | STB_MASTER_SUMMARY);
    registers.Clear();
    EXPECT_EQ(registers.StatusByte(false, false), 0);
    EXPECT_EQ(registers.ReadAndClearEsr(), 0);
    EXPECT_EQ(registers.EventEnable(), ESR_OPERATION_COMPLETE);
    registers.NoteOperationComplete();
    EXPECT_EQ(registers.ReadAndClearEsr(), ESR_OPERATION_COMPLETE);
    // The read above emptied the event register, so the summary falls to 0 although the enables
    // still stand.
    EXPECT_EQ(registers.StatusByte(false, false), 0);
}

}  // namespace
}  // namespace scpi
