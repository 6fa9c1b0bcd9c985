#include "scpi/command_table.h"

// Project
#include "common/ascii_case.h"

// Standard
#include <cstddef>

namespace scpi {

namespace {

bool IsLowerCase(char c) { return c >= 'a' && c <= 'z'; }

// One mnemonic of a pattern, as the pattern spells it ("FREQuency"), and whether it may be left out.
struct Element {
    std::string_view spelling;
    bool optional = false;
};

// The element at `position` of a pattern's path, and moves `position` past it and its ':'.
Element NextElement(std::string_view path, std::size_t& position) {
    Element element;
    if (path[position] == '[') {
        element.optional = true;
        const std::size_t close = path.find(']', position);
        std::string_view group = path.substr(position + 1, close - position - 1);
        position = close == std::string_view::npos ? path.size() : close + 1;
        while (!group.empty() && group.front() == ':') group.remove_prefix(1);
        while (!group.empty() && group.back() == ':') group.remove_suffix(1);
        element.spelling = group;
    } else {
        const std::size_t end = path.find_first_of(":[", position);
        element.spelling = path.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
        position = end == std::string_view::npos ? path.size() : end;
    }
    if (position < path.size() && path[position] == ':') ++position;
    return element;
}

bool MnemonicMatches(std::string_view mnemonic, std::string_view spelling) {
    std::size_t shortLength = 0;
    while (shortLength < spelling.size() && !IsLowerCase(spelling[shortLength])) ++shortLength;
    return text::EqualIgnoringAsciiCase(mnemonic, spelling) ||
           text::EqualIgnoringAsciiCase(mnemonic, spelling.substr(0, shortLength));
}

// Whether the mnemonics from `index` on match the pattern's path from `position` on; an optional element
// is tried both ways.
bool PathMatches(std::string_view path, std::size_t position, std::span<const std::string> mnemonics,
                 std::size_t index) {
    if (position >= path.size()) return index == mnemonics.size();
    std::size_t next = position;
    const Element element = NextElement(path, next);
    if (index < mnemonics.size() && MnemonicMatches(mnemonics[index], element.spelling) &&
        PathMatches(path, next, mnemonics, index + 1)) {
        return true;
    }
    return element.optional && PathMatches(path, next, mnemonics, index);
}

bool Matches(const ProgramUnit& unit, std::string_view pattern) {
    const bool query = !pattern.empty() && pattern.back() == '?';
    if (query) pattern.remove_suffix(1);
    const bool common = !pattern.empty() && pattern.front() == '*';
    if (common) pattern.remove_prefix(1);
    if (query != unit.query || common != unit.common) return false;
    if (!pattern.empty() && pattern.front() == ':') pattern.remove_prefix(1);
    return PathMatches(pattern, 0, unit.mnemonics, 0);
}

}  // namespace

std::optional<int> MatchHeader(const ProgramUnit& unit, std::span<const CommandPattern> patterns) {
    for (const CommandPattern& entry : patterns) {
        if (Matches(unit, entry.pattern)) return entry.id;
    }
    return std::nullopt;
}

}  // namespace scpi
