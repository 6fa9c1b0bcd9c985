/*
 * Turns an error into the reply line a client reads: the code is looked up in a fixed table, the
 * detail is joined to the text found, and the result is shortened, quoted and put after the
 * number.
 */
#include "scpi/scpi_error.h"

// Standard
#include <algorithm>
#include <array>
#include <utility>

namespace scpi {

namespace {

// The error/event text within the quotes is at most this long.
constexpr std::size_t MAX_TEXT_CHARS = 255;

// The size is written out, so adding an entry without raising it does not compile.
constexpr std::array<std::pair<int, std::string_view>, 25> STANDARD_TEXTS{{
    {NO_ERROR, "No error"},
    {COMMAND_ERROR, "Command error"},
    {INVALID_CHARACTER, "Invalid character"},
    {SYNTAX_ERROR, "Syntax error"},
    {INVALID_SEPARATOR, "Invalid separator"},
    {DATA_TYPE_ERROR, "Data type error"},
    {PARAMETER_NOT_ALLOWED, "Parameter not allowed"},
    {MISSING_PARAMETER, "Missing parameter"},
    {UNDEFINED_HEADER, "Undefined header"},
    {NUMERIC_DATA_ERROR, "Numeric data error"},
    {INVALID_SUFFIX, "Invalid suffix"},
    {STRING_DATA_ERROR, "String data error"},
    {BLOCK_DATA_ERROR, "Block data error"},
    {INVALID_BLOCK_DATA, "Invalid block data"},
    {EXECUTION_ERROR, "Execution error"},
    {SETTINGS_CONFLICT, "Settings conflict"},
    {DATA_OUT_OF_RANGE, "Data out of range"},
    {TOO_MUCH_DATA, "Too much data"},
    {ILLEGAL_PARAMETER_VALUE, "Illegal parameter value"},
    {DATA_CORRUPT_OR_STALE, "Data corrupt or stale"},
    {DATA_QUESTIONABLE, "Data questionable"},
    {HARDWARE_ERROR, "Hardware error"},
    {HARDWARE_MISSING, "Hardware missing"},
    {QUEUE_OVERFLOW, "Queue overflow"},
    {INPUT_BUFFER_OVERRUN, "Input buffer overrun"},
}};

}  // namespace

std::string_view StandardText(int code) {
    const auto* found = std::find_if(STANDARD_TEXTS.begin(), STANDARD_TEXTS.end(),
                                     [code](const auto& entry) { return entry.first == code; });
    return found == STANDARD_TEXTS.end() ? std::string_view() : found->second;
}

std::string FormatError(const Error& error) {
    std::string text(StandardText(error.code));
    if (!error.detail.empty()) {
        // Code 101 has no standard text, so its detail "Verify failed" goes out as 101,"Verify
        // failed" with no leading ';'.
        if (!text.empty()) text += ';';
        text += error.detail;
    }
    // Cut before the quotes are doubled: a cut afterwards could split a pair and leave a lone
    // quote that ends the string early. The min keeps resize from padding a shorter text with null
    // characters.
    text.resize(std::min(text.size(), MAX_TEXT_CHARS));

    std::string line = std::to_string(error.code) + ",\"";
    for (const char c : text) {
        line += c;
        if (c == '"') line += '"';
    }
    line += '"';
    return line;
}

}  // namespace scpi
