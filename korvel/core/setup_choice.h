#pragma once

// Which setup dialog edits a chip of a given type code. A new chip's type code is the position of the
// type the user chose, so adding and editing follow the same rule.

namespace korvel {

enum class SetupKind {
    None,       // a type code Korvel cannot edit (or no type chosen)
    I2c,
    Microwire,
};

[[nodiscard]] SetupKind SetupForType(int typeCode);

// The "16 bits" indicator of a Microwire chip: on for the two types with 16-bit words.
[[nodiscard]] bool HasSixteenBitWords(int typeCode);

}  // namespace korvel
