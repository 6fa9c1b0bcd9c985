/*
 * Turns typed input into a byte pattern, an address or a single byte, and looks for a pattern in
 * the data in both directions. The parsers report bad input as a finished sentence beside an empty
 * or zero value, so a caller has to look at the error before it uses the value. FindPattern first
 * searches the side of the start position that the direction asks for, then the other side, and
 * marks a match from that second pass as wrapped. Searching backward uses the same forward
 * algorithm on reversed data and a reversed pattern.
 */
#include "hexedit/hex_search.h"

// Standard
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>

namespace hexedit {

namespace {

constexpr std::string_view HEX_EXAMPLE = "for example 4F 4B";

// Nothing, not zero, for a character that is no hex digit, since zero is a digit's value.
std::optional<std::uint8_t> HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return static_cast<std::uint8_t>(ch - '0');
    if (ch >= 'a' && ch <= 'f') return static_cast<std::uint8_t>(ch - 'a' + 10);
    if (ch >= 'A' && ch <= 'F') return static_cast<std::uint8_t>(ch - 'A' + 10);
    return std::nullopt;
}

// A fixed set, so the locale plays no part, and a negative char is simply not a space.
bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

// The result is a view into the caller's text and lives no longer than that text.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The whole character that starts at `at`: a UTF-8 sequence is shown as the one character it is.
std::string CharacterAt(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    // A byte from 0xC0 up starts a UTF-8 sequence and bytes of the form 10xxxxxx continue it, so
    // C3 A9 comes back as one character of two bytes. A continuation byte met on its own is
    // returned alone.
    if (static_cast<unsigned char>(text[at]) >= 0xC0) {
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(text.substr(at, end - at));
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string AddressText(std::uint64_t address) {
    char text[24];
    // At least four digits, more when needed: 0 becomes 0000 and 0x12345 keeps its five. A 64-bit
    // value has at most 16, which fits the buffer.
    std::snprintf(text, sizeof text, "%.4llX", static_cast<unsigned long long>(address));
    return text;
}

// The length must not be zero, or the last address would wrap round; ParseAddress turns an empty
// image away before it calls this.
std::string AddressRange(std::uint32_t length) {
    return "from " + AddressText(0) + " to " + AddressText(length - 1);
}

// Spaces separate groups, and a group may hold several bytes: "4F4B 0D" gives three. Pairs are not
// joined across a space, so "4 F" is refused.
SSearchPattern ParseHexBytes(std::string_view input) {
    SSearchPattern pattern;
    std::size_t at = 0;
    while (at < input.size()) {
        if (IsSpace(input[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < input.size() && !IsSpace(input[end])) ++end;
        const std::string_view group = input.substr(at, end - at);
        for (std::size_t i = 0; i < group.size(); ++i) {
            // The whole group is checked before its length is, so a wrong character is named as
            // such and not reported as an odd count. It also means each HexValue below has a value
            // to dereference.
            if (!HexValue(group[i])) {
                return {{}, Quoted(CharacterAt(group, i)) + " is not a hex digit: type the bytes as pairs of hex digits "
                                "(0-9, A-F), " + std::string(HEX_EXAMPLE) + "."};
            }
        }
        if (group.size() % 2 != 0) {
            return {{}, Quoted(group) + " has an odd number of hex digits: each byte takes two, so 4 is written 04."};
        }
        for (std::size_t i = 0; i < group.size(); i += 2) {
            pattern.bytes.push_back(static_cast<std::uint8_t>(*HexValue(group[i]) << 4 | *HexValue(group[i + 1])));
        }
        at = end;
    }
    // Reached without an error only when the input was empty or all spaces.
    if (pattern.bytes.empty()) pattern.error = "Type the bytes to find as pairs of hex digits, " + std::string(HEX_EXAMPLE) + ".";
    return pattern;
}

SSearchPattern ParseText(std::string_view input) {
    // Spaces are part of the text to find, so nothing is trimmed and a single space is a valid
    // pattern.
    if (input.empty()) return {{}, "Type the text to find."};
    SSearchPattern pattern;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        // The ASCII column shows these; anything else is found by its bytes in hex.
        if (byte < 0x20 || byte > 0x7E) {
            return {{}, Quoted(CharacterAt(input, i)) +
                            " is not a printable ASCII character: look for such bytes as hex digits."};
        }
        pattern.bytes.push_back(byte);
    }
    return pattern;
}

template <typename Iterator>
std::optional<std::size_t> FirstIn(Iterator first, Iterator last, std::span<const std::uint8_t> pattern) {
    // Returns the distance from `first` in the direction the iterator moves, which lets LastFrom
    // pass reverse iterators. An empty pattern would match at once, so FindPattern rules it out
    // beforehand.
    const Iterator found =
        std::search(first, last, std::boyer_moore_horspool_searcher(pattern.begin(), pattern.end()));
    if (found == last) return std::nullopt;
    return static_cast<std::size_t>(std::distance(first, found));
}

// The first match that starts at `from` or after it and lies within the first `limit` bytes.
std::optional<std::size_t> FirstFrom(std::span<const std::uint8_t> data, std::span<const std::uint8_t> pattern,
                                     std::size_t from, std::size_t limit) {
    // FindPattern may ask for a limit beyond the data, as its limits are worked out from the start
    // position and the pattern's size.
    limit = std::min(limit, data.size());
    // Also keeps the iterators below from being formed past the end when `from` lies beyond the
    // data.
    if (from >= limit) return std::nullopt;
    const auto found = FirstIn(data.begin() + static_cast<std::ptrdiff_t>(from),
                               data.begin() + static_cast<std::ptrdiff_t>(limit), pattern);
    if (!found) return std::nullopt;
    // The distance was counted from `from`; this makes it an offset into the data.
    return from + *found;
}

// The last match that starts at `from` or after it and lies within the first `limit` bytes.
std::optional<std::size_t> LastFrom(std::span<const std::uint8_t> data, std::span<const std::uint8_t> pattern,
                                    std::size_t from, std::size_t limit) {
    limit = std::min(limit, data.size());
    if (from >= limit) return std::nullopt;
    // Kept in a named vector because the searcher holds iterators into the pattern while it runs.
    const std::vector<std::uint8_t> reversed(pattern.rbegin(), pattern.rend());
    // A reverse iterator made at `limit` reads the byte before it, so the walk goes from limit - 1
    // down to `from` and its first match is the last one in the data.
    const auto found = FirstIn(std::make_reverse_iterator(data.begin() + static_cast<std::ptrdiff_t>(limit)),
                               std::make_reverse_iterator(data.begin() + static_cast<std::ptrdiff_t>(from)), reversed);
    if (!found) return std::nullopt;
    // The distance leads to the match's last byte, so the pattern's size comes off as well. With a
    // limit of 10, a 2-byte pattern and a distance of 3, the match covers bytes 5 and 6 and starts
    // at 10 - 3 - 2 = 5.
    return limit - *found - pattern.size();
}

}  // namespace

SSearchPattern ParseSearchPattern(std::string_view input, ESearchKind kind) {
    return kind == ESearchKind::HexBytes ? ParseHexBytes(input) : ParseText(input);
}

// Hex patterns come out as upper-case pairs with single spaces, however they were typed: "4f4b" is
// described as 4F 4B.
std::string DescribePattern(std::span<const std::uint8_t> bytes, ESearchKind kind) {
    if (kind == ESearchKind::Text) return Quoted(std::string(bytes.begin(), bytes.end()));
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty()) text.push_back(' ');
        text.push_back(DIGITS[byte >> 4]);
        text.push_back(DIGITS[byte & 0x0F]);
    }
    return text;
}

SAddressInput ParseAddress(std::string_view input, std::uint32_t length) {
    // Has to come first, since the messages below work out the last address as length - 1.
    if (length == 0) return {0, "The image is empty: there is no address to go to."};
    std::string_view digits = Trimmed(input);
    // The prefix goes only when something follows it. A bare "0x" stays as it is, and the loop
    // then reports its x as not a hex digit.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
    if (digits.empty()) return {0, "Type an address in hex, " + AddressRange(length) + "."};
    // The cap of 2^40 lies above any 32-bit length, and one more digit brings it to at most 2^44 +
    // 15 before it is cut again.
    std::uint64_t address = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const std::optional<std::uint8_t> value = HexValue(digits[i]);
        if (!value) {
            return {0, Quoted(CharacterAt(digits, i)) + " is not a hex digit: type the address in hex, " +
                           AddressRange(length) + "."};
        }
        // Past the end either way; kept from growing beyond what 64 bits hold.
        address = std::min<std::uint64_t>(address * 16 + *value, std::uint64_t{1} << 40);
    }
    if (address >= length) {
        // The message repeats the digits as typed, in upper case, because the number itself may
        // have been capped.
        std::string typed(digits);
        std::transform(typed.begin(), typed.end(), typed.begin(), [](char ch) {
            return ch >= 'a' && ch <= 'f' ? static_cast<char>(ch - 'a' + 'A') : ch;
        });
        return {0, "Address " + typed + " is past the end of the image: the last address is " +
                       AddressText(length - 1) + "."};
    }
    return {static_cast<std::uint32_t>(address), {}};
}

SByteInput ParseByte(std::string_view input) {
    constexpr std::string_view RANGE = "type the byte in hex, 00 to FF.";
    std::string_view digits = Trimmed(input);
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
    if (digits.empty()) return {0, "Type the byte in hex, 00 to FF."};
    unsigned value = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const std::optional<std::uint8_t> digit = HexValue(digits[i]);
        if (!digit) return {0, Quoted(CharacterAt(digits, i)) + " is not a hex digit: " + std::string(RANGE)};
        // Stops at 0x100, one above the largest byte, so a long input cannot overflow back into
        // range. Leading zeros do no harm: 0041 gives 0x41.
        value = std::min(value * 16 + *digit, 0x100U);
    }
    if (value > 0xFF) return {0, std::string(digits) + " is more than one byte: " + std::string(RANGE)};
    return {static_cast<std::uint8_t>(value), {}};
}

// Forward, a match may start at `from` itself; backward, it must start before it. The flag in the
// result is true when the match was found only after passing an end of the data.
std::optional<SMatch> FindPattern(std::span<const std::uint8_t> data, std::span<const std::uint8_t> pattern,
                                  std::uint32_t from, EDirection direction) {
    // An empty pattern would also make the limits below wrap round when `from` is 0.
    if (pattern.empty() || pattern.size() > data.size()) return std::nullopt;
    // The second pass stops at from + size - 1 bytes so that it finds only earlier starts: with
    // `from` at 5 and a 3-byte pattern it sees the first 7 bytes, and the last possible start is
    // 4.
    if (direction == EDirection::Forward) {
        if (const auto found = FirstFrom(data, pattern, from, data.size()))
            return SMatch{static_cast<std::uint32_t>(*found), false};
        // None from `from` on: the first of all starts before it, if there is one.
        if (const auto wrapped = FirstFrom(data, pattern, 0, std::size_t{from} + pattern.size() - 1))
            return SMatch{static_cast<std::uint32_t>(*wrapped), true};
        return std::nullopt;
    }
    // A match that starts before `from` ends no later than from - 1 + the pattern's size.
    if (const auto found = LastFrom(data, pattern, 0, std::size_t{from} + pattern.size() - 1))
        return SMatch{static_cast<std::uint32_t>(*found), false};
    // None before `from`: the last of all starts at it or after it, if there is one.
    if (const auto wrapped = LastFrom(data, pattern, from, data.size()))
        return SMatch{static_cast<std::uint32_t>(*wrapped), true};
    // The two passes together cover each possible start, so the pattern is nowhere in the data.
    // With `from` at 0 the first backward pass has too few bytes to match, and the search goes
    // straight on from the end.
    return std::nullopt;
}

}  // namespace hexedit
