/*
 * Finds and changes values in ini text held in memory. Lookups and updates share the same steps:
 * the text is split into lines that keep their offsets, and each line is classed as a section
 * header, a comment or an entry. An update uses the offsets to copy the untouched parts of the
 * text around the one line it changes. The index walks the same lines once and must give the
 * answers that the line-by-line search gives, so a change to the matching rules has to reach both.
 */
#include "settings/profile_text.h"

#include "common/ascii_case.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

namespace settings {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One line of the text: where it starts, its content without the line ending, and where the next begins.
struct Line {
    // Byte offsets into the split text. The next line's offset also covers the line ending; for a
    // last line without one it equals the text's size.
    size_t begin = 0;
    std::string_view content;
    size_t next = 0;
};

// The contents are views into `text`, which must outlive the returned lines. Empty text gives no
// lines, and a final line break adds no empty line after it.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        const size_t next = (end == std::string_view::npos) ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        size_t contentEnd = end;
        // Drops one '\r' before the line break. The comparison with pos keeps an empty first line
        // from reading before the text.
        if (contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
        lines.push_back({pos, text.substr(pos, contentEnd - pos), next});
        pos = next;
    }
    return lines;
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view content) {
    const std::string_view trimmed = Trim(content);
    if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
    const size_t close = trimmed.find(']');
    // A header without its closing bracket still counts, with the rest of the line as its name:
    // "[Main" opens Main.
    if (close == std::string_view::npos) return Trim(trimmed.substr(1));
    return Trim(trimmed.substr(1, close - 1));
}

bool IsComment(std::string_view content) {
    const std::string_view trimmed = Trim(content);
    return !trimmed.empty() && trimmed.front() == ';';
}

// The key name of a "key=value" line, or nullopt for lines that hold no entry.
std::optional<std::string_view> KeyName(std::string_view content) {
    // Tested before the '=' search, so that a commented-out "; rate=5" is not taken for a key.
    if (IsComment(content)) return std::nullopt;
    const size_t equals = content.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return Trim(content.substr(0, equals));
}

struct Location {
    std::optional<size_t> sectionLine;  // index of the section's header line
    std::optional<size_t> keyLine;      // index of the key's line
    size_t lastEntryLine = 0;           // last non-blank line of the section
};

// Looks only at the first section of that name and stops at the next header, even one that repeats
// the name. Without a match, keyLine stays empty and lastEntryLine tells where a new key belongs.
Location Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Location where;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i].content);
        if (!where.sectionLine) {
            if (name && text::EqualIgnoringAsciiCase(*name, Trim(section))) {
                where.sectionLine = i;
                where.lastEntryLine = i;
            }
            continue;
        }
        if (name) break;  // the next section begins
        // Comments count as well, so a new key lands below them but above the blank lines that
        // separate this section from the next.
        if (!Trim(lines[i].content).empty()) where.lastEntryLine = i;
        const auto entry = KeyName(lines[i].content);
        if (entry && text::EqualIgnoringAsciiCase(*entry, Trim(key))) {
            where.keyLine = i;
            break;
        }
    }
    return where;
}

// A lone quote or a mismatched pair stays part of the value. Blanks inside the quotes survive, as
// trimming happens before this.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The line break between the names keeps pairs apart: without it, "ab" with "c" and "a" with "bc"
// would share one entry.
std::string IndexKey(std::string_view section, std::string_view key) {
    std::string joined;
    joined.reserve(section.size() + 1 + key.size());
    for (const char c : Trim(section)) joined.push_back(text::LowerAscii(c));
    joined.push_back('\n');
    for (const char c : Trim(key)) joined.push_back(text::LowerAscii(c));
    return joined;
}

// Needs a line for which KeyName found a name, and so an '='. The first '=' splits it: "a = b=c"
// gives "b=c".
std::string ValueOf(std::string_view content) { return std::string(Unquote(Trim(content.substr(content.find('=') + 1)))); }

}  // namespace

CProfileIndex::CProfileIndex(std::string_view text) {
    std::unordered_map<std::string, bool> seenSections;
    std::optional<std::string> current;  // the section whose first occurrence the lines are in
    for (const Line& line : SplitLines(text)) {
        if (const auto name = SectionName(line.content)) {
            // With an empty key this is the section's name and the separator, the prefix to which
            // each entry below adds its key.
            std::string section = IndexKey(*name, "");
            // Only a section's first occurrence counts, as for FindProfileValue.
            current = seenSections.emplace(section, true).second ? std::optional(std::move(section)) : std::nullopt;
            continue;
        }
        // Skips entries above the first header and those in a repeated section.
        if (!current) continue;
        const auto entry = KeyName(line.content);
        if (!entry) continue;
        std::string key = *current;
        for (const char c : *entry) key.push_back(text::LowerAscii(c));
        // try_emplace leaves an existing entry alone, so the first of two equal keys wins, as it
        // does in Locate.
        m_values.try_emplace(std::move(key), ValueOf(line.content));
    }
}

std::optional<std::string> CProfileIndex::Find(std::string_view section, std::string_view key) const {
    const auto found = m_values.find(IndexKey(section, key));
    if (found == m_values.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section, std::string_view key) {
    const std::vector<Line> lines = SplitLines(text);
    const Location where = Locate(lines, section, key);
    if (!where.keyLine) return std::nullopt;
    return ValueOf(lines[*where.keyLine].content);
}

int LeadingInteger(std::string_view value) {
    size_t pos = 0;
    while (pos < value.size() && IsBlank(value[pos])) ++pos;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) negative = value[pos++] == '-';
    long long magnitude = 0;
    for (; pos < value.size() && value[pos] >= '0' && value[pos] <= '9'; ++pos) {
        // Capping at every digit keeps any number of digits from overflowing. The cap is one above
        // INT_MAX so that "-2147483648" still reaches INT_MIN; the clamp below brings the positive
        // case back to INT_MAX.
        magnitude = std::min<long long>(magnitude * 10 + (value[pos] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(signedValue, INT_MIN, INT_MAX));
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
    const std::vector<Line> lines = SplitLines(text);
    const Location where = Locate(lines, section, key);
    // One "\r\n" anywhere in the text is enough to choose it for the added lines.
    const std::string newline = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    const std::string entry = std::string(Trim(key)) + "=" + std::string(value);

    std::string result;
    if (where.keyLine) {
        // Rewrite the key's value, keeping the line's spelling of the key, its layout up to the value and
        // its line ending.
        const Line& line = lines[*where.keyLine];
        const std::string_view content = line.content;
        // Keeps the blanks after '=', so setting "Rate = 5" to 9 gives "Rate = 9".
        size_t valueStart = content.find('=') + 1;
        while (valueStart < content.size() && (content[valueStart] == ' ' || content[valueStart] == '\t')) ++valueStart;
        result.append(text.substr(0, line.begin));
        result.append(content.substr(0, valueStart));
        result.append(value);
        // Resumes at the old line's ending, so the whole old value goes, including its quotes,
        // trailing blanks and anything else after it on the line.
        result.append(text.substr(line.begin + content.size()));
        return result;
    }
    if (where.sectionLine) {
        // For a section without entries this is the line after its header.
        const size_t insertAt = lines[where.lastEntryLine].next;
        result.append(text.substr(0, insertAt));
        // The section's last line may end the text without a line break: adding y=2 to "[A]\nx=1"
        // must not give "x=1y=2".
        if (!result.empty() && result.back() != '\n') result.append(newline);
        result.append(entry).append(newline);
        result.append(text.substr(insertAt));
        return result;
    }
    result.append(text);
    // Ends an unfinished last line first, as the header is recognised only at the start of a line.
    // Empty text gets no leading blank line.
    if (!result.empty() && result.back() != '\n') result.append(newline);
    result.append("[").append(Trim(section)).append("]").append(newline);
    result.append(entry).append(newline);
    return result;
}

}  // namespace settings
