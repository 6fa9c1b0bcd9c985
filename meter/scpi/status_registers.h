#pragma once

// IEEE 488.2's status model: the standard event status register (*ESR?) with its enable mask (*ESE), and
// the status byte (*STB?) with its service request enable (*SRE). A raw socket has no service request
// line, so bit 6 of the status byte is the master summary: set while a bit the service request enable
// selects is set, for a client that polls *STB?.

namespace scpi {

// Bits of the standard event status register.
inline constexpr int ESR_OPERATION_COMPLETE = 1 << 0;
inline constexpr int ESR_REQUEST_CONTROL = 1 << 1;
inline constexpr int ESR_QUERY_ERROR = 1 << 2;
inline constexpr int ESR_DEVICE_ERROR = 1 << 3;
inline constexpr int ESR_EXECUTION_ERROR = 1 << 4;
inline constexpr int ESR_COMMAND_ERROR = 1 << 5;
inline constexpr int ESR_USER_REQUEST = 1 << 6;
inline constexpr int ESR_POWER_ON = 1 << 7;

// Bits of the status byte.
inline constexpr int STB_ERROR_QUEUE = 1 << 2;
inline constexpr int STB_MESSAGE_AVAILABLE = 1 << 4;
inline constexpr int STB_EVENT_STATUS = 1 << 5;
inline constexpr int STB_MASTER_SUMMARY = 1 << 6;

// The largest value of an 8-bit register, what *ESE and *SRE take.
inline constexpr int REGISTER_MAX = 255;

class CStatusRegisters {
public:
    // Powered on: the power-on event is set, both enables clear.
    CStatusRegisters();

    // Sets the bit of the code's class: -1xx command, -2xx execution, -3xx and positive codes device,
    // -4xx query error; -5xx to -8xx the events of those numbers. Code 0 sets nothing.
    void NoteError(int code);
    void NoteOperationComplete();
    // *ESR?: the register, which reading clears.
    [[nodiscard]] int ReadAndClearEsr();
    // *CLS: the event register; the enables stay as set.
    void Clear();

    // *ESE, *ESE?: 0 to 255.
    void SetEventEnable(int mask) { m_ese = mask & REGISTER_MAX; }
    [[nodiscard]] int EventEnable() const { return m_ese; }
    // *SRE, *SRE?: 0 to 255; bit 6 cannot be enabled, it is the summary of the others.
    void SetServiceRequestEnable(int mask) { m_sre = mask & REGISTER_MAX & ~STB_MASTER_SUMMARY; }
    [[nodiscard]] int ServiceRequestEnable() const { return m_sre; }

    // *STB?, given the error queue's state and whether an answer waits in the output queue.
    [[nodiscard]] int StatusByte(bool errorQueued, bool messageAvailable) const;

private:
    int m_esr = ESR_POWER_ON;
    int m_ese = 0;
    int m_sre = 0;
};

}  // namespace scpi
