#pragma once

// The look at a hex file's lines before srecord reads it. srecord passes over a line that is not a record
// with a warning, and the bytes of a record whose ':' or 'S' is damaged or behind blanks would go missing
// from the image; here such a line refuses the file. Line ends and letter case that srecord does not take
// but the files in use have (carriage returns alone, lower-case S-records) are brought to its form.

// Standard
#include <optional>
#include <string>
#include <string_view>

namespace programmer {

enum class HexFormat { Intel, Motorola };

struct HexText {
    // Told by the first character that is not blank (after a UTF-8 byte-order mark, which is left out): ':' Intel HEX, 'S' or 's' S-record; none for another
    // kind of file.
    std::optional<HexFormat> format;
    // The file as srecord is given it: every line end a line feed (so its line numbers are the file's),
    // lines of blanks emptied, S-record letters in upper case, a closing Ctrl-Z left out.
    std::string readerText;
    // "line <n>: <why>" for the first line that the reader would read and that is not a record.
    std::optional<std::string> fault;
};

// A line counts when the reader would read it: an Intel HEX reader stops at the end record, an S-record
// reader reads to the end of the file.
[[nodiscard]] HexText PrepareHexText(std::string_view content);

}  // namespace programmer
