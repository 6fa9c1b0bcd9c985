/*
 * Gathers events as bits that stay set until the register is read or cleared, and derives the
 * status byte from them afresh on each call.
 */
#include "scpi/status_registers.h"

namespace scpi {

namespace {

int EventBit(int code) {
    if (code > 0) return ESR_DEVICE_ERROR;
    // Division truncates toward zero, so -113 gives 1 and -350 gives 3; 0 to -99 give 0 and set no
    // bit.
    switch (code / -100) {
    case 1: return ESR_COMMAND_ERROR;
    case 2: return ESR_EXECUTION_ERROR;
    case 3: return ESR_DEVICE_ERROR;
    case 4: return ESR_QUERY_ERROR;
    case 5: return ESR_POWER_ON;
    case 6: return ESR_USER_REQUEST;
    case 7: return ESR_REQUEST_CONTROL;
    case 8: return ESR_OPERATION_COMPLETE;
    default: return 0;
    }
}

}  // namespace

CStatusRegisters::CStatusRegisters() = default;

void CStatusRegisters::NoteError(int code) { m_esr |= EventBit(code); }

void CStatusRegisters::NoteOperationComplete() { m_esr |= ESR_OPERATION_COMPLETE; }

int CStatusRegisters::ReadAndClearEsr() {
    const int esr = m_esr;
    m_esr = 0;
    return esr;
}

void CStatusRegisters::Clear() { m_esr = 0; }

int CStatusRegisters::StatusByte(bool errorQueued, bool messageAvailable) const {
    const int summary = (errorQueued ? STB_ERROR_QUEUE : 0) | (messageAvailable ? STB_MESSAGE_AVAILABLE : 0) |
                        ((m_esr & m_ese) != 0 ? STB_EVENT_STATUS : 0);
    // The master summary is worked out last, from the other bits that m_sre lets through.
    return summary | ((summary & m_sre) != 0 ? STB_MASTER_SUMMARY : 0);
}

}  // namespace scpi
