#include "scpi/program_message.h"

// Standard
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <utility>

namespace scpi {

namespace {

// Every control character counts as white space; a newline only reaches here inside a message that was
// given whole, and separates nothing there either.
bool IsWhite(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The value of a digit of a non-decimal number, or 36 for a byte that is none.
int DigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (IsLetter(c)) return Upper(c) - 'A' + 10;
    return 36;
}

class CMessageParser {
public:
    explicit CMessageParser(std::string_view message) : m_text(message) {}

    std::vector<ParsedUnit> Units() {
        std::vector<ParsedUnit> units;
        while (true) {
            SkipWhite();
            if (AtEnd()) break;
            if (Peek() == ';') {
                ++m_pos;
                continue;
            }
            ParsedUnit parsed;
            parsed.error = Unit(parsed.unit);
            if (parsed.error) SkipToUnitEnd();
            if (!AtEnd()) ++m_pos;  // the ';'
            units.push_back(std::move(parsed));
        }
        return units;
    }

private:
    using Fault = std::optional<Error>;

    [[nodiscard]] bool AtEnd() const { return m_pos >= m_text.size(); }
    [[nodiscard]] char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
    [[nodiscard]] bool AtUnitEnd() const { return AtEnd() || Peek() == ';'; }
    void SkipWhite() {
        while (!AtEnd() && IsWhite(Peek())) ++m_pos;
    }

    // A fault at the byte where something else was expected: one that has no place in a message at all
    // is an invalid character, anything else `code`.
    [[nodiscard]] Error Unexpected(int code, std::string_view expected) const {
        if (!AtEnd() && static_cast<unsigned char>(Peek()) >= 0x7F) return Error{INVALID_CHARACTER, {}};
        return Error{code, std::string(expected) + " expected"};
    }

    // The unit from the start of its header to the ';' or the end of the message.
    Fault Unit(ProgramUnit& unit) {
        if (Fault fault = Header(unit)) return fault;
        if (AtUnitEnd()) return std::nullopt;
        if (!IsWhite(Peek())) return Unexpected(Peek() == ',' ? INVALID_SEPARATOR : SYNTAX_ERROR, "space after header");
        SkipWhite();
        if (AtUnitEnd()) return std::nullopt;
        while (true) {
            Parameter parameter;
            if (Fault fault = OneParameter(parameter)) return fault;
            unit.parameters.push_back(std::move(parameter));
            SkipWhite();
            if (AtUnitEnd()) return std::nullopt;
            if (Peek() != ',') return Unexpected(INVALID_SEPARATOR, "',' or ';'");
            ++m_pos;
            SkipWhite();
            if (AtUnitEnd() || Peek() == ',') return Error{SYNTAX_ERROR, "parameter expected after ','"};
        }
    }

    Fault Header(ProgramUnit& unit) {
        if (Peek() == '*') {
            ++m_pos;
            unit.common = true;
            std::string name = Mnemonic();
            if (name.empty()) return Unexpected(SYNTAX_ERROR, "command after '*'");
            unit.mnemonics.push_back(std::move(name));
        } else {
            const bool fromRoot = Peek() == ':';
            if (fromRoot) ++m_pos;
            std::vector<std::string> path = fromRoot ? std::vector<std::string>() : m_path;
            while (true) {
                std::string name = Mnemonic();
                if (name.empty()) return Unexpected(SYNTAX_ERROR, "header");
                path.push_back(std::move(name));
                if (Peek() != ':') break;
                ++m_pos;
            }
            unit.mnemonics = path;
            path.pop_back();
            m_path = std::move(path);
        }
        if (Peek() == '?') {
            ++m_pos;
            unit.query = true;
        }
        return std::nullopt;
    }

    // A letter, then letters, digits and '_'; empty when there is none.
    std::string Mnemonic() {
        std::string name;
        if (!IsLetter(Peek())) return name;
        while (!AtEnd() && (IsLetter(Peek()) || IsDigit(Peek()) || Peek() == '_')) name += Upper(m_text[m_pos++]);
        return name;
    }

    Fault OneParameter(Parameter& parameter) {
        const char c = Peek();
        if (c == '+' || c == '-' || c == '.' || IsDigit(c)) return Number(parameter);
        if (c == '"' || c == '\'') return String(parameter);
        if (c == '#') {
            const char base = m_pos + 1 < m_text.size() ? Upper(m_text[m_pos + 1]) : '\0';
            if (base == 'H' || base == 'Q' || base == 'B') return NonDecimal(parameter, base);
            return Block(parameter);
        }
        if (IsLetter(c)) {
            parameter.kind = Parameter::Kind::Character;
            parameter.text = Mnemonic();
            return std::nullopt;
        }
        return Unexpected(SYNTAX_ERROR, "parameter");
    }

    // A decimal number (sign, digits with a point, exponent) and its suffix, right after it or after white
    // space. An 'E' that no exponent follows starts the suffix.
    Fault Number(Parameter& parameter) {
        parameter.kind = Parameter::Kind::Numeric;
        const std::size_t start = m_pos;
        if (Peek() == '+' || Peek() == '-') ++m_pos;
        std::size_t digits = 0;
        std::size_t points = 0;
        for (; !AtEnd() && (IsDigit(Peek()) || Peek() == '.'); ++m_pos) {
            if (Peek() == '.') {
                ++points;
            } else {
                ++digits;
            }
        }
        if (digits == 0 || points > 1) return Error{NUMERIC_DATA_ERROR, "malformed number"};
        if (Peek() == 'E' || Peek() == 'e') {
            std::size_t next = m_pos + 1;
            if (next < m_text.size() && (m_text[next] == '+' || m_text[next] == '-')) ++next;
            if (next < m_text.size() && IsDigit(m_text[next])) {
                m_pos = next;
                while (IsDigit(Peek())) ++m_pos;
            }
        }
        std::string_view number = m_text.substr(start, m_pos - start);
        if (number.front() == '+') number.remove_prefix(1);
        const auto [end, status] = std::from_chars(number.data(), number.data() + number.size(), parameter.number);
        if (status != std::errc() || end != number.data() + number.size()) {
            return Error{NUMERIC_DATA_ERROR, "number out of range"};
        }

        const std::size_t afterNumber = m_pos;
        SkipWhite();
        if (!IsLetter(Peek())) {
            m_pos = afterNumber;
            return std::nullopt;
        }
        const bool attached = m_pos == afterNumber;
        while (IsLetter(Peek())) parameter.suffix += Upper(m_text[m_pos++]);
        if (attached && (IsDigit(Peek()) || Peek() == '_') &&
            std::all_of(m_text.begin() + static_cast<std::ptrdiff_t>(start),
                        m_text.begin() + static_cast<std::ptrdiff_t>(afterNumber), IsDigit)) {
            return Word(parameter, start);
        }
        return std::nullopt;
    }

    // Digits, letters and digits again, as in a part name (24C02): no number with a suffix, and taken as
    // character data although that starts with a letter in the strict form.
    Fault Word(Parameter& parameter, std::size_t start) {
        parameter = Parameter{Parameter::Kind::Character, 0, {}, {}};
        m_pos = start;
        while (!AtEnd() && (IsLetter(Peek()) || IsDigit(Peek()) || Peek() == '_')) parameter.text += Upper(m_text[m_pos++]);
        return std::nullopt;
    }

    // #H, #Q, #B and the digits of that base.
    Fault NonDecimal(Parameter& parameter, char baseLetter) {
        parameter.kind = Parameter::Kind::Numeric;
        const int base = baseLetter == 'H' ? 16 : baseLetter == 'Q' ? 8 : 2;
        m_pos += 2;
        std::size_t digits = 0;
        for (; IsDigit(Peek()) || IsLetter(Peek()); ++m_pos, ++digits) {
            const int value = DigitValue(Peek());
            if (value >= base) return Error{NUMERIC_DATA_ERROR, "digit out of base"};
            parameter.number = parameter.number * base + value;
        }
        if (digits == 0) return Error{NUMERIC_DATA_ERROR, "digits expected"};
        return std::nullopt;
    }

    // In '"' or '\'', the quote doubled inside.
    Fault String(Parameter& parameter) {
        parameter.kind = Parameter::Kind::String;
        const char quote = m_text[m_pos++];
        while (true) {
            const std::size_t close = m_text.find(quote, m_pos);
            if (close == std::string_view::npos) {
                m_pos = m_text.size();
                return Error{STRING_DATA_ERROR, "string not closed"};
            }
            parameter.text.append(m_text.substr(m_pos, close - m_pos));
            m_pos = close + 1;
            if (Peek() != quote) return std::nullopt;
            parameter.text += quote;
            ++m_pos;
        }
    }

    // #<n><n digits: the length><the bytes>
    Fault Block(Parameter& parameter) {
        parameter.kind = Parameter::Kind::Block;
        ++m_pos;
        if (!IsDigit(Peek())) return Unexpected(SYNTAX_ERROR, "block or non-decimal number after '#'");
        if (Peek() == '0') return Error{INVALID_BLOCK_DATA, "indefinite-length block"};
        const auto lengthDigits = static_cast<std::size_t>(m_text[m_pos++] - '0');
        std::size_t length = 0;
        for (std::size_t i = 0; i < lengthDigits; ++i, ++m_pos) {
            if (!IsDigit(Peek())) return Error{INVALID_BLOCK_DATA, "block length too short"};
            length = length * 10 + static_cast<std::size_t>(Peek() - '0');
        }
        if (m_text.size() - m_pos < length) {
            // Whatever follows is the block's, a ';' in it included.
            m_pos = m_text.size();
            return Error{INVALID_BLOCK_DATA, "block shorter than its length"};
        }
        parameter.text = m_text.substr(m_pos, length);
        m_pos += length;
        return std::nullopt;
    }

    // After a fault: on to the ';' that ends the unit, past strings and blocks, whose ';' separate nothing.
    void SkipToUnitEnd() {
        while (!AtEnd() && Peek() != ';') {
            const char c = m_text[m_pos++];
            if (c == '"' || c == '\'') {
                const std::size_t close = m_text.find(c, m_pos);
                m_pos = close == std::string_view::npos ? m_text.size() : close + 1;
            } else if (c == '#' && IsDigit(Peek()) && Peek() != '0') {
                const auto lengthDigits = static_cast<std::size_t>(m_text[m_pos++] - '0');
                std::size_t length = 0;
                for (std::size_t i = 0; i < lengthDigits && IsDigit(Peek()); ++i, ++m_pos) {
                    length = length * 10 + static_cast<std::size_t>(Peek() - '0');
                }
                m_pos += std::min(length, m_text.size() - m_pos);
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    // The compound header rule's current path: the mnemonics of the last header but its last one.
    std::vector<std::string> m_path;
};

}  // namespace

std::vector<ParsedUnit> ParseMessage(std::string_view message) { return CMessageParser(message).Units(); }

}  // namespace scpi
