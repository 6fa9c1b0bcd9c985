#pragma once

// Where a production line takes its serial numbers from, and where it accounts for each one.
//
// A number is taken for good before its chip is written: the source moves past it under a lock that every
// process honours, and logs it as taken, before Take returns. Whatever then happens to the chip (a verify
// error, a lost link, Ctrl+C, a crash, kill -9) the number is never handed out again; at worst it is skipped,
// and a skipped number is safe where a number on two chips is not. The chip's end is logged with Record.
//
// Two sources: a state file on this computer (the default; several processes on one computer may share
// it), and a PostgreSQL database that the PCs of a line share.

// Project
#include "production/serial_spec.h"

// Standard
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace production {

// Where a chip was programmed, for the account.
struct StationInfo {
    std::string host;        // the computer's host name
    std::string port;        // the serial device the instrument is on
    std::string instrument;  // the instrument's identification
};

// What became of a taken number. The last event logged for a number is how it ended; a number whose last
// event is Taken belongs to a run that ended without a word (killed, or the power lost).
enum class NumberEnd {
    Taken,         // taken; its chip is about to be written
    Verified,      // written and verified
    Written,       // written, with the verify turned off
    VerifyFailed,  // written, but the chip differs in `differingBytes` bytes
    Interrupted,   // the write was stopped; `firstAddressNotWritten` says where
    NoDevice,      // the link was lost, or never came up, before the chip was written whole
    NotWritten,    // taken, but no byte of the chip was written (stopped before the write began)
};

// The word for `end` in the log: "taken", "verified", "written", "verify-failed", "interrupted",
// "no-device", "not-written".
[[nodiscard]] std::string_view NumberEndWord(NumberEnd end);

struct NumberEvent {
    StationInfo station;
    std::string chip;
    std::uint64_t number = 0;  // ignored by Take, which chooses it
    NumberEnd end = NumberEnd::Taken;
    std::optional<std::uint32_t> imageCrc32;              // of the image written, its serial number included
    std::optional<std::uint64_t> differingBytes;          // VerifyFailed
    std::optional<std::uint64_t> firstAddressNotWritten;  // Interrupted
};

struct TakenNumber {
    std::uint64_t number = 0;
    std::string error;  // not empty: no number was taken, and no chip may be written
};

class ISerialNumbers {
public:
    virtual ~ISerialNumbers() = default;

    // Takes the next number for good and logs `taken` with it; an error when the source cannot be reached,
    // is damaged, or has no number left that fits the serial's bytes.
    [[nodiscard]] virtual TakenNumber Take(const NumberEvent& taken) = 0;
    // Logs how the chip with `event.number` ended. Empty on success, else why the account could not be kept.
    [[nodiscard]] virtual std::string Record(const NumberEvent& event) = 0;
};

struct OpenedNumbers {
    std::unique_ptr<ISerialNumbers> numbers;
    std::string error;  // not empty when numbers is null
};

// The numbers of `spec` kept in `stateFile` (see serial_state_file.h), accounted for in `logFile` when one is
// given. Checks the state file (and that the log can be appended to) before returning, so that a run finds a
// damaged file or a place it cannot write before it touches an instrument.
[[nodiscard]] OpenedNumbers OpenStateFileNumbers(const std::filesystem::path& stateFile, const SerialSpec& spec,
                                                 const std::optional<std::filesystem::path>& logFile);

// The numbers of `spec` kept in the PostgreSQL database that `connection` names (a libpq connection URI or
// key=value string), its tables made on first use; every event is logged in the database, and in `logFile`
// too when one is given. Connects before returning.
[[nodiscard]] OpenedNumbers OpenDatabaseNumbers(const std::string& connection, const SerialSpec& spec,
                                                const std::optional<std::filesystem::path>& logFile);

}  // namespace production
