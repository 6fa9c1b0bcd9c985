#pragma once

// The simulated instrument's behaviour: bytes from the PC in, reply bytes out, on a clock that the
// caller drives. Nothing here waits or touches a device, so every exchange, time and fault can be
// played through at any speed.

// Project
#include "instrument-sim/chip_socket.h"
#include "protocol/instrument_side.h"
#include "protocol/command_bytes.h"
#include "instrument-sim/fault_plan.h"
#include "instrument-sim/hex_record_reader.h"
#include "instrument-sim/instrument_config.h"
#include "instrument-sim/output_line.h"
#include "protocol/protocol.h"
#include "instrument-sim/response_model.h"

// Standard
#include <chrono>
#include <cstdint>
#include <random>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// The instrument's answer to a request it cannot carry out: a malformed gate/input byte or chip
// block, a chip image it cannot store, a broken firmware record. It is none of the replies that the PC
// takes as success.
inline constexpr std::uint8_t ERROR_REPLY = 'E';

// The chip block has no end marker but its length byte, which can also turn up inside the block. The
// block counts as complete when a byte equal to the number of bytes before it is followed by this much
// silence; the PC sends the whole set-up back to back.
inline constexpr std::chrono::milliseconds CHIP_SETUP_QUIET_TIME{20};
// A command left half sent this long is forgotten, as the firmware's receive time-out would, so that a
// PC that gave up in the middle finds the instrument listening when it connects again.
inline constexpr std::chrono::milliseconds COMMAND_ABANDON_TIME{1000};

class CInstrument {
public:
    explicit CInstrument(InstrumentConfig config);
    CInstrument(const CInstrument&) = delete;
    CInstrument& operator=(const CInstrument&) = delete;

    // Bytes from the PC that reached the instrument at `now`. Times count from any fixed start and never
    // go back between calls.
    void Receive(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds now);
    // Everything the instrument has finished sending by `now`.
    [[nodiscard]] LineOutput Advance(std::chrono::nanoseconds now);
    // When Advance next has something to do; nullopt while the instrument only waits for the PC.
    [[nodiscard]] std::optional<std::chrono::nanoseconds> NextEventTime() const;
    // After a vanishing the instrument hears and sends nothing until Reconnect.
    [[nodiscard]] bool HasVanished() const { return m_vanished; }
    // Back on the line: half-received commands and unsent replies are gone; the chip, the counter and
    // sweep settings and the count of replies that the faults go by stay.
    void Reconnect();

private:
    enum class Mode { Command, Parameters, ChipBlock, ChipData, UpgradeSync, UpgradeLines };

    void Process(std::uint8_t byte, std::chrono::nanoseconds at);
    void StartCommand(std::uint8_t code, std::chrono::nanoseconds at);
    void Execute(std::chrono::nanoseconds at);
    void TakeChipBlockByte(std::uint8_t byte, std::chrono::nanoseconds at);
    void FinishChipSetupIfQuiet(std::chrono::nanoseconds now);
    void TakeChipData(std::uint8_t byte, std::chrono::nanoseconds at);
    void TakeSyncByte(std::uint8_t byte, std::chrono::nanoseconds at);
    void TakeLineByte(std::uint8_t byte, std::chrono::nanoseconds at);
    void Acknowledge(std::chrono::nanoseconds at);
    void Reply(std::vector<std::uint8_t> bytes, std::chrono::nanoseconds at,
               std::chrono::nanoseconds delay = std::chrono::nanoseconds{0});
    void ListenForCommand();
    [[nodiscard]] std::uint32_t SystemClockHz() const;
    [[nodiscard]] std::chrono::nanoseconds ChipSetupQuietTime() const;

    InstrumentConfig m_config;
    CResponseModel m_response;
    CChipSocket m_socket;
    CFaultPlan m_faults;
    COutputLine m_output;
    CHexRecordReader m_records;

    Mode m_mode = Mode::Command;
    // The command whose bytes are arriving, or whose data exchange is running.
    protocol::Command m_command = protocol::Command::Hello;
    std::vector<std::uint8_t> m_received;
    std::optional<std::chrono::nanoseconds> m_chipBlockEndCandidate;
    std::size_t m_syncBytes = 0;

    // Power-on settings until the PC sets the counter and the sweep up.
    protocol::CounterSetting m_counter{std::chrono::milliseconds{1000}, 1};
    // A fixed seed: a run of the simulator is the same every time.
    std::mt19937 m_wander{1};
    protocol::SweepParameters m_sweep;
    std::uint16_t m_chipSize = 0;

    // When the last byte from the PC had fully arrived, after its wire time.
    std::chrono::nanoseconds m_lastArrival{0};
    // When the last byte was taken in; the firmware takes nothing while it counts or delays a reply.
    std::chrono::nanoseconds m_lastTaken{0};
    std::chrono::nanoseconds m_busyUntil{0};
    bool m_vanished = false;
};

}  // namespace sim
