#pragma once

// The instrument's wire protocol: every command code, the reply that acknowledges it, the length of its
// reply and the time the instrument has for it. The PC speaks first, one command at a time; a reply is
// recognised only by its length and, for one-byte acknowledgements, by its value.

// Standard
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace protocol {

inline constexpr std::uint8_t CMD_HELLO = 0x80;
inline constexpr std::uint8_t CMD_IDENTIFY = 0x81;
inline constexpr std::uint8_t CMD_COUNTER_SETUP = 0x82;
inline constexpr std::uint8_t CMD_COUNTER_READ = 0x84;
inline constexpr std::uint8_t CMD_SWEEP_SETUP = 0x86;
inline constexpr std::uint8_t CMD_SWEEP_READ = 0x88;
inline constexpr std::uint8_t CMD_CHIP_SETUP = 0x90;
inline constexpr std::uint8_t CMD_CHIP_READ = 0x91;
inline constexpr std::uint8_t CMD_CHIP_WRITE = 0x92;
inline constexpr std::uint8_t CMD_UPGRADE = 0xAA;
// Wakes the firmware loader once it has accepted CMD_UPGRADE; the four bytes go out back to back.
inline constexpr std::array<std::uint8_t, 4> UPGRADE_SYNC{0x55, 0x55, 0x55, 0x55};

inline constexpr std::uint8_t REPLY_HELLO = 0xA0;
inline constexpr std::uint8_t REPLY_COUNTER_SETUP = 0xA2;
inline constexpr std::uint8_t REPLY_SWEEP_SETUP = 0xA6;
inline constexpr std::uint8_t REPLY_CHIP_SETUP = 0xB0;
inline constexpr std::uint8_t REPLY_UPGRADE = 0x55;
// During a chip write: ready for the next 8 bytes. During an upgrade transfer: send the next line.
inline constexpr std::uint8_t REPLY_NEXT = '.';
// The loader's other way of asking for the next line.
inline constexpr std::uint8_t REPLY_NEXT_LINE = 0xAA;
// The whole chip is written, or the whole firmware has been taken.
inline constexpr std::uint8_t REPLY_DONE = 'S';
// The loader's other way of reporting the upgrade complete.
inline constexpr std::uint8_t REPLY_UPGRADE_DONE = 0x00;
// The loader stops the transfer without reporting a failure; the PC neither answers nor times out.
inline constexpr std::uint8_t REPLY_UPGRADE_HALT = 'F';

enum class Command : std::uint8_t {
    Hello,
    Identify,
    CounterSetup,
    CounterRead,
    SweepSetup,
    SweepRead,
    ChipSetup,
    ChipRead,
    ChipWrite,
    Upgrade,
    UpgradeSync,
};

struct CommandDescription {
    Command command;
    std::string_view name;
    std::uint8_t code;
    // Bytes that follow the code; nullopt for a block of any length followed by one byte holding its length.
    std::optional<std::size_t> parameterBytes;
    // The one-byte reply that means success; nullopt where the reply carries data or several outcomes.
    std::optional<std::uint8_t> acknowledgement;
    // nullopt: as many bytes as the chip in the socket holds.
    std::optional<std::size_t> replyLength;
    // From the last command byte written to the last reply byte received; nullopt: no limit.
    std::optional<std::chrono::milliseconds> timeAllowed;
};

inline constexpr std::size_t IDENTIFY_REPLY_BYTES = 8;
inline constexpr std::size_t COUNT_REPLY_BYTES = 3;
inline constexpr std::size_t SWEEP_PARAMETER_BYTES = 8;
inline constexpr std::size_t SWEEP_REPLY_BYTES = 1024;
inline constexpr std::size_t CHIP_BLOCK_MAX_BYTES = 255;
// The PC counts a chip image with a 16-bit counter.
inline constexpr std::size_t CHIP_IMAGE_MAX_BYTES = 65535;
inline constexpr std::size_t CHIP_WRITE_CHUNK_BYTES = 8;

inline constexpr std::chrono::milliseconds STANDARD_TIME_ALLOWED{2000};
// Covers the 10 s gate.
inline constexpr std::chrono::milliseconds COUNT_TIME_ALLOWED{10500};
// After each chip write chunk, for the instrument's '.' or 'S'.
inline constexpr std::chrono::milliseconds CHIP_CHUNK_TIME_ALLOWED{100};
// After each firmware line, for the loader's next request.
inline constexpr std::chrono::milliseconds UPGRADE_LINE_TIME_ALLOWED{2000};
// The loader takes a line's bytes no faster than this.
inline constexpr std::chrono::milliseconds UPGRADE_BYTE_PAUSE{1};

// A chip image takes as long as its bytes need on the line. The table gives the read no fixed limit; this
// one is twice the image's line time on top of the standard limit, so that a chip that stops sending (a
// pulled adapter, a cut-off reply) ends the exchange instead of leaving it waiting for good.
[[nodiscard]] constexpr std::chrono::milliseconds ChipReadTimeAllowed(std::size_t bytes,
                                                                      std::chrono::microseconds byteTime) {
    const auto lineTime = std::chrono::microseconds(static_cast<std::int64_t>(bytes) * byteTime.count() * 2);
    return STANDARD_TIME_ALLOWED + std::chrono::ceil<std::chrono::milliseconds>(lineTime);
}

inline constexpr std::array<CommandDescription, 11> COMMANDS{{
    {Command::Hello, "CMD_HELLO", CMD_HELLO, 0, REPLY_HELLO, 1, STANDARD_TIME_ALLOWED},
    {Command::Identify, "CMD_IDENTIFY", CMD_IDENTIFY, 0, std::nullopt, IDENTIFY_REPLY_BYTES, STANDARD_TIME_ALLOWED},
    {Command::CounterSetup, "CMD_COUNTER_SETUP", CMD_COUNTER_SETUP, 1, REPLY_COUNTER_SETUP, 1,
     STANDARD_TIME_ALLOWED},
    {Command::CounterRead, "CMD_COUNTER_READ", CMD_COUNTER_READ, 0, std::nullopt, COUNT_REPLY_BYTES,
     COUNT_TIME_ALLOWED},
    {Command::SweepSetup, "CMD_SWEEP_SETUP", CMD_SWEEP_SETUP, SWEEP_PARAMETER_BYTES, REPLY_SWEEP_SETUP, 1,
     STANDARD_TIME_ALLOWED},
    {Command::SweepRead, "CMD_SWEEP_READ", CMD_SWEEP_READ, 0, std::nullopt, SWEEP_REPLY_BYTES,
     STANDARD_TIME_ALLOWED},
    {Command::ChipSetup, "CMD_CHIP_SETUP", CMD_CHIP_SETUP, std::nullopt, REPLY_CHIP_SETUP, 1,
     STANDARD_TIME_ALLOWED},
    {Command::ChipRead, "CMD_CHIP_READ", CMD_CHIP_READ, 0, std::nullopt, std::nullopt, std::nullopt},
    {Command::ChipWrite, "CMD_CHIP_WRITE", CMD_CHIP_WRITE, 0, REPLY_NEXT, 1, STANDARD_TIME_ALLOWED},
    {Command::Upgrade, "CMD_UPGRADE", CMD_UPGRADE, 0, REPLY_UPGRADE, 1, STANDARD_TIME_ALLOWED},
    // The first sync byte stands as the code, the other three as its parameters. The reply is a line
    // request (or any of the transfer's other replies), so there is no single acknowledgement.
    {Command::UpgradeSync, "UPGRADE_SYNC", UPGRADE_SYNC[0], UPGRADE_SYNC.size() - 1, std::nullopt, 1,
     STANDARD_TIME_ALLOWED},
}};

static_assert(
    [] {
        for (std::size_t index = 0; index < COMMANDS.size(); ++index) {
            if (static_cast<std::size_t>(COMMANDS[index].command) != index) return false;
        }
        return true;
    }(),
    "COMMANDS is indexed by Command");

[[nodiscard]] constexpr const CommandDescription& Describe(Command command) {
    return COMMANDS[static_cast<std::size_t>(command)];
}

}  // namespace protocol
