/*
 * Checks that a noted error code sets the event bit of its class, that reading the event register
 * empties it, and that the status byte combines those events with the caller's flag for the error
 * queue.
 */
#include "scpi/status_registers.h"
#include "scpi/scpi_error.h"

#include <gtest/gtest.h>

namespace scpi {
namespace {

TEST(StatusRegisters, AnErrorSetsTheBitOfItsClass) {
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
        // A fresh object for each code keeps the bits of earlier cases out of the result.
        CStatusRegisters registers;
        registers.NoteError(c.code);
        EXPECT_EQ(registers.ReadAndClearEsr(), c.esr) << c.code;
        EXPECT_EQ(registers.ReadAndClearEsr(), 0) << c.code;
    }
}

TEST(StatusRegisters, StatusByteSummarisesQueueAndEvents) {
    CStatusRegisters registers;
    EXPECT_EQ(registers.StatusByte(false), 0);
    EXPECT_EQ(registers.StatusByte(true), STB_ERROR_QUEUE);
    registers.NoteError(UNDEFINED_HEADER);
    registers.NoteOperationComplete();
    EXPECT_EQ(registers.StatusByte(true), STB_ERROR_QUEUE | STB_EVENT_STATUS);
    // The event bit outlasts the call above: reading the status byte clears nothing, unlike Clear
    // and ReadAndClearEsr.
    EXPECT_EQ(registers.StatusByte(false), STB_EVENT_STATUS);
    registers.Clear();
    EXPECT_EQ(registers.StatusByte(false), 0);
    registers.NoteOperationComplete();
    EXPECT_EQ(registers.ReadAndClearEsr(), ESR_OPERATION_COMPLETE);
    EXPECT_EQ(registers.StatusByte(false), 0);
}

}  // namespace
}  // namespace scpi
