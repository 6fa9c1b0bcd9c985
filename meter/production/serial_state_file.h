#pragma once

// The file that keeps a production run's next serial number between chips and between runs.
//
// It is replaced whole each time a number is taken, before that number's chip is written (see
// state_file_numbers.h, which takes them under a lock), so a crash leaves either the old number or the new
// one: no number is given twice, and a number whose chip was not written whole is skipped. It also keeps the --serial it was counted for, so that a
// run with another --serial (another product, another address) does not carry on someone else's numbering.
//
// The file is a few lines of key=value, which a person can read and, with care, edit:
//   address=0x7FF0
//   bytes=4
//   format=le
//   start=1000
//   step=1
//   next=1042
// Blank lines and lines starting with '#' are ignored.

// Project
#include "production/serial_spec.h"

// Standard
#include <cstdint>
#include <filesystem>
#include <string>

namespace production {

enum class SerialStateStatus {
    Continued,   // the file gave the next number
    // There is no file: the numbering starts at START. Taking the first number writes the file, before
    // its chip is written, so that a place that refuses it is found before a chip is stamped.
    Fresh,
    CannotRead,  // the file system refused the file
    Refused,     // the file is damaged or was counted for another --serial
};

struct SerialState {
    SerialStateStatus status = SerialStateStatus::Fresh;
    std::uint64_t next = 0;  // the number for the next chip, when Continued or Fresh
    // When CannotRead or Refused: what is wrong, naming the file and, for another --serial, every value that
    // differs; a refused file is left for the user to remove or to replace with --serial-state.
    std::string error;
};

// Where the state of an image file's run is kept unless --serial-state names a file: the image's path with
// ".serial" added.
[[nodiscard]] std::filesystem::path DefaultSerialStatePath(const std::filesystem::path& imageFile);

// The number to stamp on the next chip of a run with `spec`. A file whose next number is not START plus a
// whole number of steps is refused as damaged.
[[nodiscard]] SerialState ReadSerialState(const std::filesystem::path& file, const SerialSpec& spec);

// Replaces the file atomically with `spec` and `next`. Empty on success, else "Cannot write file <file>:
// <the system's reason>".
[[nodiscard]] std::string WriteSerialState(const std::filesystem::path& file, const SerialSpec& spec,
                                           std::uint64_t next);

}  // namespace production
