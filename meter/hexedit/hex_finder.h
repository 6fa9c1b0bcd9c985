#pragma once

// A search session on the hex view: the bytes last looked for, and Find, Find Next and Find Previous from
// the caret. A match is selected and scrolled into view with the caret on its first byte; what the user
// should hear of (the search went round an end of the image, or found nothing) comes back as a notice.

// Project
#include "hexedit/hex_search.h"

// Standard
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hexedit {

class CHexEditBase;

struct SFindOutcome {
    bool found = false;
    // Empty for a match found without passing an end of the image.
    std::string notice;
};

inline constexpr std::string_view WRAPPED_TO_START = "Reached the end, continued from the start";
inline constexpr std::string_view WRAPPED_TO_END = "Reached the start, continued from the end";

class CHexFinder {
public:
    // Looks for new bytes, starting with the byte under the caret.
    SFindOutcome Find(CHexEditBase& view, std::vector<std::uint8_t> pattern, ESearchKind kind);
    // The bytes of the last Find again, starting after the caret's byte, or before it.
    SFindOutcome FindNext(CHexEditBase& view);
    SFindOutcome FindPrevious(CHexEditBase& view);

    // Whether there is anything to find again yet.
    [[nodiscard]] bool HasPattern() const { return !m_pattern.empty(); }

private:
    SFindOutcome Run(CHexEditBase& view, std::uint64_t from, EDirection direction) const;

    std::vector<std::uint8_t> m_pattern;
    ESearchKind m_kind = ESearchKind::HexBytes;
};

}  // namespace hexedit
