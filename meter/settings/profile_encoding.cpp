/*
 * Converts the raw bytes of a settings file to text and back. Decoding picks the encoding from the
 * leading mark, strips the mark and turns UTF-16 into UTF-8. Encoding reverses this from the
 * FileEncoding that decoding reported, so a caller must keep that value with the text until it
 * writes. Neither direction keeps any state between calls.
 */
#include "settings/profile_encoding.h"

// project
#include "common/utf8_text.h"

// standard
#include <cstdint>

namespace settings {

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

using text::AppendUtf8;
using text::IsHighSurrogate;
using text::IsLowSurrogate;

// The next code point of UTF-8 text; a byte that starts no valid sequence stands for U+FFFD. The program
// writes only ASCII and what it read, so this is reached only through a hand-edited value.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
    const std::uint8_t lead = byte(pos);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return kReplacement;
    }
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. E2 82 AC starts with 2 and takes six bits from each later byte, giving 0x20AC.
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            // Skips the lead byte alone, so a valid character that follows the broken sequence is
            // still decoded.
            ++pos;
            return kReplacement;
        }
        code = (code << 6) | (byte(pos + i) & 0x3F);
    }
    pos += length;
    return code > 0x10FFFF || IsHighSurrogate(code) || IsLowSurrogate(code) ? kReplacement : code;
}

}  // namespace

std::optional<DecodedFile> DecodeSettingsFile(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark)) return DecodedFile{FileEncoding::Utf8Bom, std::string(bytes.substr(kUtf8Mark.size()))};
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    // The size test comes first because at(0) and at(1) would otherwise read past a shorter text.
    if (bytes.size() < 2 || !((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF)))
        return DecodedFile{FileEncoding::Bytes, std::string(bytes)};
    const bool little = at(0) == 0xFF;
    if (bytes.size() % 2 != 0) return std::nullopt;
    const auto unit = [&](std::size_t i) -> std::uint32_t {
        return little ? at(i) | (at(i + 1) << 8) : (at(i) << 8) | at(i + 1);
    };
    DecodedFile decoded{little ? FileEncoding::Utf16Le : FileEncoding::Utf16Be, {}};
    decoded.text.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        std::uint32_t code = unit(i);
        if (IsHighSurrogate(code)) {
            // The byte count is even here, so i + 2 being in range means that the unit's second
            // byte is too.
            if (i + 2 >= bytes.size() || !IsLowSurrogate(unit(i + 2))) return std::nullopt;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (IsLowSurrogate(code)) {
            return std::nullopt;
        }
        AppendUtf8(decoded.text, code);
    }
    return decoded;
}

std::string EncodeSettingsFile(std::string_view text, FileEncoding encoding) {
    if (encoding == FileEncoding::Bytes) return std::string(text);
    if (encoding == FileEncoding::Utf8Bom) return std::string(kUtf8Mark) + std::string(text);
    const bool little = encoding == FileEncoding::Utf16Le;
    std::string out;
    // An upper bound: one UTF-8 byte gives at most one two-byte unit, and the first 2 is for the
    // mark.
    out.reserve(2 + 2 * text.size());
    const auto put = [&](std::uint32_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out.push_back(little ? low : high);
        out.push_back(little ? high : low);
    };
    // Goes through put like any other unit, so the mark comes out as FF FE or FE FF to match the
    // byte order.
    put(0xFEFF);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::uint32_t code = NextCodePoint(text, pos);
        if (code < 0x10000) {
            put(code);
        } else {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return out;
}

}  // namespace settings
