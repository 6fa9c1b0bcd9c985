/*
 * Keeps the last pattern and runs it from the caret, forward or backward, for Find, Find Next and
 * Find Previous. All three go through Run, which searches the view's bytes, has the view select a
 * match and words the notice. Selecting moves the caret, so the next search continues from that
 * match.
 */
#include "hexedit/hex_finder.h"

// Project
#include "hexedit/hex_edit_base.h"

// Standard
#include <algorithm>
#include <limits>
#include <utility>

namespace hexedit {

SFindOutcome CHexFinder::Find(CHexEditBase& view, std::vector<std::uint8_t> pattern, ESearchKind kind) {
    m_pattern = std::move(pattern);
    m_kind = kind;
    return Run(view, view.CaretAddress(), EDirection::Forward);
}

SFindOutcome CHexFinder::FindNext(CHexEditBase& view) {
    // Added in 64 bits, so a caret at the highest address does not wrap round to 0.
    return Run(view, std::uint64_t{view.CaretAddress()} + 1, EDirection::Forward);
}

SFindOutcome CHexFinder::FindPrevious(CHexEditBase& view) {
    return Run(view, view.CaretAddress(), EDirection::Backward);
}

SFindOutcome CHexFinder::Run(CHexEditBase& view, std::uint64_t from, EDirection direction) const {
    if (m_pattern.empty()) return {};
    // From past the last byte the forward search goes round to the start at once.
    const auto start = static_cast<std::uint32_t>(std::min<std::uint64_t>(from, std::numeric_limits<std::uint32_t>::max()));
    const std::optional<SMatch> match = FindPattern(view.Data(), m_pattern, start, direction);
    if (!match) return {false, "Not found: " + DescribePattern(m_pattern, m_kind)};
    // SelectFound takes the last byte, not the one after: 4 bytes at 10 select 10 to 13.
    view.SelectFound(match->offset, match->offset + static_cast<std::uint32_t>(m_pattern.size()) - 1);
    if (!match->wrapped) return {true, {}};
    return {true, std::string(direction == EDirection::Forward ? WRAPPED_TO_START : WRAPPED_TO_END)};
}

}  // namespace hexedit
