// Fuzz target for reading a settings file: the input is the file's text. Lookups of the names the program
// uses and of names taken from the text itself must not fail whatever the text holds, and the one-pass
// index finds what a single lookup finds; a value written is read back as written, writing it again
// changes nothing, and entries of other sections keep their values.

// Project
#include "common/ascii_case.h"
#include "settings/profile_text.h"

// Standard
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

struct Entry {
    std::string section;
    std::string key;
};

// Names a hand-edited file of the program holds.
const Entry kKnownEntries[] = {
    {"COM Setting", "Port"}, {"COM Setting", "BaudRate"}, {"Counter", "Devider"}, {"Programmer", "Type"}, {"Afm", "RFCLK"}, {"", ""},
};

// Writable names hold no blanks but spaces, so trimming spaces is all the comparison needs.
bool SameName(std::string_view a, std::string_view b) {
    const auto trimmed = [](std::string_view s) {
        const std::size_t first = s.find_first_not_of(' ');
        return first == std::string_view::npos ? std::string_view{} : s.substr(first, s.find_last_not_of(' ') - first + 1);
    };
    return text::EqualIgnoringAsciiCase(trimmed(a), trimmed(b));
}

// Names that fit on a line of their own: no line breaks, brackets, '=' or comment marks, which a section
// header or an entry line could not hold.
bool Writable(std::string_view name) {
    for (const char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letter && c != ' ' && c != '_' && c != '.' && c != '-') return false;
    }
    return true;
}

// The first section header and the first entry of the text, roughly as a person reads them: names that
// the file really holds, so that lookups reach past the section search.
Entry NamesFromText(std::string_view text) {
    Entry found;
    bool haveSection = false;
    bool haveKey = false;
    std::size_t pos = 0;
    while (pos < text.size() && !(haveSection && haveKey)) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        if (!haveSection && line.starts_with('[')) {
            found.section = line.substr(1, line.find(']') == std::string_view::npos ? std::string_view::npos
                                                                                      : line.find(']') - 1);
            haveSection = true;
        } else if (haveSection && !haveKey && line.find('=') != std::string_view::npos) {
            found.key = line.substr(0, line.find('='));
            haveKey = true;
        }
        pos = end + 1;
    }
    return found;
}

// A value made of the input's last bytes, from characters that neither trimming nor unquoting touches.
std::string ValueFrom(std::string_view text) {
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.,:-";
    std::string value;
    for (std::size_t i = text.size() > 8 ? text.size() - 8 : 0; i < text.size(); ++i)
        value += kAlphabet[static_cast<unsigned char>(text[i]) % kAlphabet.size()];
    return value;
}

using Values = std::vector<std::optional<std::string>>;

// The values of the names the program uses, as the program reads them: from one index of the text.
Values KnownValues(std::string_view text) {
    const settings::CProfileIndex index(text);
    Values values;
    for (const Entry& entry : kKnownEntries) values.push_back(index.Find(entry.section, entry.key));
    return values;
}

// Sets section/key to value and checks the result as the program's settings rely on it.
void CheckWrite(std::string_view text, const Values& before, const Entry& written, const std::string& value) {
    const std::string updated = settings::SetProfileValue(text, written.section, written.key, value);
    Require(settings::FindProfileValue(updated, written.section, written.key) == value);
    Require(settings::SetProfileValue(updated, written.section, written.key, value) == updated);
    const Values after = KnownValues(updated);
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!SameName(kKnownEntries[i].section, written.section)) Require(after[i] == before[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<Entry> entries(std::begin(kKnownEntries), std::end(kKnownEntries));
    const Entry fromText = NamesFromText(text);
    entries.push_back(fromText);
    entries.push_back({fromText.section, "Port"});
    const settings::CProfileIndex index(text);
    for (const Entry& entry : entries) {
        // As a settings reader's GetInt: an empty or missing value gives the default.
        const std::optional<std::string> value = settings::FindProfileValue(text, entry.section, entry.key);
        Require(index.Find(entry.section, entry.key) == value);
        if (value && !value->empty()) (void)settings::LeadingInteger(*value);
    }

    const Values before = KnownValues(text);
    const std::string word = ValueFrom(text);
    // As a settings writer's WriteInt, whose number GetInt reads back as itself.
    const int number = static_cast<int>(size * 2654435761U);
    const std::string digits = std::to_string(number);
    Require(settings::LeadingInteger(digits) == number);
    // Writes the two names taken from the text and one of the program's, chosen by the input, so that
    // every name is written over a run at a third of the cost of writing them all each time.
    const std::size_t known = size % std::size(kKnownEntries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool chosen = i == known || i >= std::size(kKnownEntries);
        if (chosen && Writable(entries[i].section) && Writable(entries[i].key))
            CheckWrite(text, before, entries[i], i % 2 == 0 ? digits : word);
    }
    return 0;
}
