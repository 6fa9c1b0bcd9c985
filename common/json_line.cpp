#include "common/json_line.h"

// Standard
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace cli {

namespace {

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// How many bytes from `at` on form one well-formed UTF-8 character; 0 when the byte there cannot start one.
// When the character is cut short, the bytes that could still begin it, as a negative count, so that they
// are replaced together as one broken character.
int Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    // The range of the second byte, narrower after some lead bytes: that keeps out overlong forms,
    // surrogates and code points beyond U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        const std::size_t next = at + static_cast<std::size_t>(i);
        if (next >= text.size()) return -i;
        const unsigned char continuation = byte(next);
        if (continuation < (i == 1 ? low : 0x80) || continuation > (i == 1 ? high : 0xBF)) return -i;
    }
    return length;
}

void AppendString(std::string& out, std::string_view text) {
    constexpr char kHexDigits[] = "0123456789abcdef";
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const int length = Utf8Length(text, at);
            if (length > 0) {
                out.append(text, at, static_cast<std::size_t>(length));
                at += static_cast<std::size_t>(length);
            } else {
                out += kReplacementCharacter;
                at += static_cast<std::size_t>(length == 0 ? 1 : -length);
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        } else {
            out += c;
        }
        ++at;
    }
    out += '"';
}

template <typename Number>
std::string NumberText(Number value) {
    // Room for the longest shortest form of a double ("-2.2250738585072014e-308") and any 64-bit integer.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string DoubleText(double value) {
    if (!std::isfinite(value)) return "null";
    // A whole number reads as one: 1000000 rather than the shortest form's 1e+06. Below 2^53 every whole
    // double is exact as an integer.
    constexpr double EXACT_LIMIT = 9007199254740992.0;
    if (value != 0 && value == std::trunc(value) && std::fabs(value) < EXACT_LIMIT)
        return NumberText(static_cast<std::int64_t>(value));
    return NumberText(value);
}

}  // namespace

CJsonLine& CJsonLine::AddMember(std::string_view name, std::string_view value) {
    if (!m_members.empty()) m_members += ',';
    AppendString(m_members, name);
    m_members += ':';
    m_members += value;
    return *this;
}

CJsonLine& CJsonLine::Add(std::string_view name, std::string_view value) {
    std::string quoted;
    AppendString(quoted, value);
    return AddMember(name, quoted);
}

CJsonLine& CJsonLine::Add(std::string_view name, bool value) { return AddMember(name, value ? "true" : "false"); }

CJsonLine& CJsonLine::AddSigned(std::string_view name, std::int64_t value) {
    return AddMember(name, NumberText(value));
}

CJsonLine& CJsonLine::AddUnsigned(std::string_view name, std::uint64_t value) {
    return AddMember(name, NumberText(value));
}

CJsonLine& CJsonLine::Add(std::string_view name, double value) { return AddMember(name, DoubleText(value)); }

CJsonLine& CJsonLine::Add(std::string_view name, std::optional<double> value) {
    if (!value) return AddNull(name);
    return Add(name, *value);
}

CJsonLine& CJsonLine::Add(std::string_view name, const CJsonLine& object) { return AddMember(name, object.Text()); }

CJsonLine& CJsonLine::AddNull(std::string_view name) { return AddMember(name, "null"); }

CJsonLine& CJsonLine::AddArray(std::string_view name, std::span<const double> values) {
    std::string array = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) array += ',';
        array += DoubleText(values[i]);
    }
    array += ']';
    return AddMember(name, array);
}

std::string CJsonLine::Text() const { return "{" + m_members + "}"; }

}  // namespace cli
