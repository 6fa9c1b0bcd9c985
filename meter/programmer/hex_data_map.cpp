/*
 * Remembers which line gave which address range, so that overlapping records can be compared byte
 * by byte. The comparison is finished before anything is stored or counted, so a clash leaves the
 * map as it was.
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
    // The piece before may still reach into the range: one from 0x10 to 0x20 matters for address
    // 0x18.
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
    // Inserting into a std::map keeps its iterators valid, and a new piece lands before the
    // current one, so the walk does not meet it. With 4 to 8 stored, a record from 0 to 12 adds 0
    // to 4 and 8 to 12.
    for (auto piece = first; piece != m_pieces.end() && piece->first < end; ++piece) {
        if (piece->first > at) take(at, piece->first);
        at = std::max(at, piece->second.end);
    }
    if (at < end) take(at, end);
    return std::nullopt;
}

}  // namespace programmer
