#pragma once

// The standard event status register (*ESR?) and the status byte (*STB?). No service requests: the enable
// registers are taken as all ones, which is what a client that only polls expects.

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
inline constexpr int STB_EVENT_STATUS = 1 << 5;

class CStatusRegisters {
public:
    // Sets the bit of the code's class: -1xx command, -2xx execution, -3xx and positive codes device,
    // -4xx query error; -5xx to -8xx the events of those numbers. Code 0 sets nothing.
    void NoteError(int code);
    void NoteOperationComplete();
    // *ESR?: the register, which reading clears.
    [[nodiscard]] int ReadAndClearEsr();
    // *CLS
    void Clear();
    // *STB?
    [[nodiscard]] int StatusByte(bool errorQueued) const;

private:
    int m_esr = 0;
};

}  // namespace scpi
