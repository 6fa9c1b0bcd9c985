#pragma once

// Decimal numbers in the settings file and on the pages, always with a full stop. The windows run under the
// user's locale, where the C library's number conversions may expect and print a comma; the settings file
// must read the same on every machine, and the readouts and the digit display show a full stop.

// Standard
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// The decimal number that a text starts with: blanks, an optional sign, digits with an optional full stop
// and fraction, an optional exponent. 0.0 when the text starts with no number; beyond the range of a
// double, infinity (for a huge value) or 0.0 (for a tiny one), with the number's sign.
[[nodiscard]] double LeadingDecimal(std::string_view text);

// As "%.Nf" prints it in the C locale, N being `decimals` (0 to 17).
[[nodiscard]] std::string FixedDecimals(double value, int decimals);

// As "%d" prints the low 32 bits of `value`: the readouts show a frequency as a signed 32-bit number.
[[nodiscard]] std::string SignedLow32Decimal(std::int64_t value);

}  // namespace text
