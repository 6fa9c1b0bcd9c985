/*
 * Place goes twice over the pieces a record overlaps: first to compare bytes, then to store what
 * is new, so a clash returns before anything changes. Storing only uncovered stretches keeps the
 * pieces disjoint, and Uncovered relies on that and on their order to find gaps in one walk.
 */
#include "programmer/hex_data_map.h"

// Standard
#include <algorithm>
#include <iterator>

namespace programmer {

std::optional<CHexDataMap::Clash> CHexDataMap::Place(std::uint64_t address, std::span<const std::uint8_t> bytes,
                                                     int line) {
    const std::uint64_t end = address + bytes.size();
    auto first = m_pieces.upper_bound(address);
    // upper_bound passes a piece that starts at or below `address`: for a record at 0x18, the
    // piece [0x10, 0x20) is found only by this step back.
    if (first != m_pieces.begin() && std::prev(first)->second.end > address) --first;

    std::optional<int> repeated;
    for (auto piece = first; piece != m_pieces.end() && piece->first < end; ++piece) {
        const std::uint64_t from = std::max(piece->first, address);
        const std::uint64_t to = std::min(piece->second.end, end);
        for (std::uint64_t at = from; at < to; ++at) {
            const std::uint8_t earlier = piece->second.bytes[at - piece->first];
            const std::uint8_t now = bytes[at - address];
            if (earlier != now) return Clash{line, piece->second.line, at, now, earlier};
        }
        if (!repeated) repeated = piece->second.line;
    }
    if (repeated) {
        if (!m_firstRepeat) m_firstRepeat = Repeat{line, *repeated};
        ++m_repeatingRecords;
    }

    // Only the stretches that no earlier record covers become pieces of their own.
    const auto take = [&](std::uint64_t from, std::uint64_t to) {
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(from - address);
        m_pieces.emplace(from, Piece{to, line, {begin, begin + static_cast<std::ptrdiff_t>(to - from)}});
    };
    std::uint64_t at = address;
    for (auto piece = first; piece != m_pieces.end() && piece->first < end; ++piece) {
        // Inserting leaves map iterators valid, and the new piece lies behind `piece`. Bytes for
        // [0, 8) over a piece [2, 4) add [0, 2) here and [4, 8) after the loop.
        if (piece->first > at) take(at, piece->first);
        at = std::max(at, piece->second.end);
    }
    if (at < end) take(at, end);
    return std::nullopt;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> CHexDataMap::Uncovered(std::uint64_t size) const {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;
    std::uint64_t at = 0;
    for (const auto& [first, piece] : m_pieces) {
        if (at >= size) break;
        // With size 8, pieces [0, 2) and [10, 12) give the gap 2 to 7.
        if (first > at) gaps.emplace_back(at, std::min(first, size) - 1);
        at = std::max(at, piece.end);
    }
    if (at < size) gaps.emplace_back(at, size - 1);
    return gaps;
}

}  // namespace programmer
