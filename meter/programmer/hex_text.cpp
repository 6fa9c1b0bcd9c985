#include "programmer/hex_text.h"

namespace programmer {

namespace {

constexpr char CTRL_Z = '\x1A';
// Editors on other systems put it before text they save as UTF-8; it says how the text is encoded, and a
// record's characters are ASCII either way.
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// ':' then the count (2 digits) and the address (4): the type's two digits start here.
constexpr std::size_t INTEL_TYPE_AT = 7;

std::optional<HexFormat> FormatOf(std::string_view content) {
    const std::size_t first = content.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return std::nullopt;
    if (content[first] == ':') return HexFormat::Intel;
    if (content[first] == 'S' || content[first] == 's') return HexFormat::Motorola;
    return std::nullopt;
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool IsIntelEndRecord(std::string_view line) {
    // In ":00000001FF" the type is characters 7 and 8, "01"; the length test keeps substr from
    // throwing on a shorter line.
    return line.size() >= INTEL_TYPE_AT + 2 && line.substr(INTEL_TYPE_AT, 2) == "01";
}

std::string Shown(char character) {
    if (character >= 0x20 && character < 0x7F) return std::string("'") + character + "'";
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    // Where char is signed, a byte such as 0xE9 is negative and would index before the table.
    const auto byte = static_cast<unsigned char>(character);
    return std::string("the byte 0x") + kDigits[byte >> 4] + kDigits[byte & 0x0F];
}

}  // namespace

HexText PrepareHexText(std::string_view content) {
    HexText result;
    if (content.starts_with(UTF8_BYTE_ORDER_MARK)) content.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
    result.format = FormatOf(content);
    if (!result.format) return result;
    const bool intel = *result.format == HexFormat::Intel;
    if (content.ends_with(CTRL_Z)) content.remove_suffix(1);

    result.readerText.reserve(content.size());
    const char recordStart = intel ? ':' : 'S';
    int number = 0;
    while (!content.empty()) {
        ++number;
        const std::size_t end = content.find_first_of("\r\n");
        std::string_view line = content.substr(0, end);
        std::size_t ending = 0;  // the bytes of the line end: none for a last line without one
        if (end != std::string_view::npos) ending = content.substr(end).starts_with("\r\n") ? 2 : 1;
        content.remove_prefix(line.size() + ending);

        if (IsBlank(line)) line = {};
        const std::size_t lineStart = result.readerText.size();
        result.readerText += line;
        if (ending > 0) result.readerText += '\n';
        if (line.empty()) continue;

        if (line[0] == 's' && !intel) {
            result.readerText[lineStart] = 'S';
        } else if (line[0] != recordStart) {
            result.fault = "line " + std::to_string(number) + ": the line starts with " + Shown(line[0]) +
                           ", not with the '" + recordStart + "' of a record";
            return result;
        }
        // The reader reads nothing after it.
        if (intel && IsIntelEndRecord(line)) break;
    }
    return result;
}

}  // namespace programmer
