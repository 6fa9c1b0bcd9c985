#pragma once

// The errors a SCPI instrument reports: a standard number with its standard text, and an optional detail
// that says what exactly went wrong. SYSTem:ERRor? reads them as `<code>,"<text>[;<detail>]"`.

// Standard
#include <string>
#include <string_view>

namespace scpi {

struct Error {
    int code = 0;
    std::string detail;  // may be empty
};

inline constexpr int NO_ERROR = 0;
inline constexpr int COMMAND_ERROR = -100;
inline constexpr int INVALID_CHARACTER = -101;
inline constexpr int SYNTAX_ERROR = -102;
inline constexpr int INVALID_SEPARATOR = -103;
inline constexpr int DATA_TYPE_ERROR = -104;
inline constexpr int PARAMETER_NOT_ALLOWED = -108;
inline constexpr int MISSING_PARAMETER = -109;
inline constexpr int UNDEFINED_HEADER = -113;
inline constexpr int NUMERIC_DATA_ERROR = -120;
inline constexpr int INVALID_SUFFIX = -131;
inline constexpr int STRING_DATA_ERROR = -150;
inline constexpr int BLOCK_DATA_ERROR = -160;
inline constexpr int INVALID_BLOCK_DATA = -161;
inline constexpr int EXECUTION_ERROR = -200;
inline constexpr int SETTINGS_CONFLICT = -221;
inline constexpr int DATA_OUT_OF_RANGE = -222;
inline constexpr int TOO_MUCH_DATA = -223;
inline constexpr int ILLEGAL_PARAMETER_VALUE = -224;
inline constexpr int DATA_CORRUPT_OR_STALE = -230;
inline constexpr int DATA_QUESTIONABLE = -231;
inline constexpr int HARDWARE_ERROR = -240;
inline constexpr int HARDWARE_MISSING = -241;
inline constexpr int QUEUE_OVERFLOW = -350;
inline constexpr int INPUT_BUFFER_OVERRUN = -363;

// The standard text of a code above; empty for any other code (a device-specific one).
[[nodiscard]] std::string_view StandardText(int code);

// The reply of SYSTem:ERRor?: `-113,"Undefined header;FOO:BAR"`, `0,"No error"`. A code without standard
// text shows its detail alone, so a device-specific error carries its own words there
// (`101,"Verify failed;3 bytes differ"`). A '"' in the text is doubled; the text is cut to the 255
// characters a client may expect at most.
[[nodiscard]] std::string FormatError(const Error& error);

}  // namespace scpi
