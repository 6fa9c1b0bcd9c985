#pragma once

// Which record of a hex file gave which bytes. Two records that give one address two different bytes leave
// no way to tell which the file means (a duplicated line edited later, a digit flip that moved a record
// onto another), so such a file is refused rather than one of them winning; a record that only repeats
// bytes already given does no harm, and the user is told about it.

// Standard
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace programmer {

class CHexDataMap {
public:
    struct Clash {
        int line = 0;
        int earlierLine = 0;
        std::uint64_t address = 0;
        std::uint8_t byte = 0;
        std::uint8_t earlierByte = 0;
    };
    struct Repeat {
        int line = 0;
        int earlierLine = 0;
    };

    // Takes the bytes that the record on `line` gives from `address` on. The first address where an earlier
    // record gave another byte is a clash, and nothing of the record is taken.
    [[nodiscard]] std::optional<Clash> Place(std::uint64_t address, std::span<const std::uint8_t> bytes, int line);

    // The stretches [first, last] of addresses 0 to size - 1 that no record gave a byte, in address order.
    [[nodiscard]] std::vector<std::pair<std::uint64_t, std::uint64_t>> Uncovered(std::uint64_t size) const;

    // The first record that repeated bytes of an earlier one, and how many records did.
    [[nodiscard]] std::optional<Repeat> FirstRepeat() const { return m_firstRepeat; }
    [[nodiscard]] std::size_t RepeatingRecords() const { return m_repeatingRecords; }

private:
    struct Piece {
        std::uint64_t end = 0;
        int line = 0;
        std::vector<std::uint8_t> bytes;
    };

    // Pieces that do not overlap, by their first address.
    std::map<std::uint64_t, Piece> m_pieces;
    std::optional<Repeat> m_firstRepeat;
    std::size_t m_repeatingRecords = 0;
};

}  // namespace programmer
