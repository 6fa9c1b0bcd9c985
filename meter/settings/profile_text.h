#pragma once

// Profile-file ("ini") text handling with the semantics that hand-edited settings files rely on:
// section and key names match without regard to case, blanks around names and values are ignored,
// the first matching section and key win, and an update touches only the line of its key.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace settings {

// The value of `key` in `section`, trimmed, with one pair of matching surrounding quotes removed;
// nullopt when the section or the key is missing.
[[nodiscard]] std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                                          std::string_view key);

// Every value of a text, found as FindProfileValue finds it, built in one pass so that a page's many keys
// cost one reading of the file rather than one each.
class CProfileIndex {
public:
    explicit CProfileIndex(std::string_view text);

    [[nodiscard]] std::optional<std::string> Find(std::string_view section, std::string_view key) const;

private:
    // Lower-case "section\nkey"; neither name can hold a line break.
    std::unordered_map<std::string, std::string> m_values;
};

// The integer that a value starts with: blanks, an optional sign, decimal digits. "12abc" is 12,
// "abc" is 0; values beyond the int range saturate.
[[nodiscard]] int LeadingInteger(std::string_view value);

// `text` with `key` in `section` set to `value`. The key's line is rewritten in place; a missing key is
// added after the last entry of its section, a missing section at the end of the text. Every other
// byte is kept, and new lines follow the line ending the text already uses.
[[nodiscard]] std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                                          std::string_view value);

}  // namespace settings
