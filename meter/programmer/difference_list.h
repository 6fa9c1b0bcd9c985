#pragma once

// The bytes where the chip differed from the image at the last Compare with Chip or VERIFY, for the user
// to step through in the hex view. The list records what that read found and outlives the page, as the
// image does; it is not kept up to date with later edits: a byte typed to match the chip stays in the list,
// and the line that shows it gives the image's byte as it is now, so the user sees that it matches.
// Choosing another chip forgets the list, whose bytes were another chip's.

// Standard
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace programmer {

struct SDifference {
    std::uint32_t address = 0;  // as the hex view counts, so that a large chip costs 8 bytes a difference
    std::uint8_t chip = 0;  // the byte read from the chip; the image's is read from the image
};

// Which way a step goes, and what it came to.
struct SDifferenceStep {
    std::size_t index = 0;
    // The step went past the last (or first) difference and came round from the other end.
    bool wrapped = false;
};

class CDifferenceList {
public:
    // The chip `chipName` was read and found to hold `chip` where the image holds `image`; a verify that
    // found them equal leaves an empty list.
    void Take(const std::string& chipName, std::span<const std::uint8_t> image, std::span<const std::uint8_t> chip);
    void Clear();

    [[nodiscard]] bool Empty() const { return m_differences.empty(); }
    [[nodiscard]] std::size_t Count() const { return m_differences.size(); }
    [[nodiscard]] const SDifference& At(std::size_t index) const { return m_differences[index]; }
    [[nodiscard]] const std::string& ChipName() const { return m_strChipName; }

    // The first difference after `address`, or the last before it; past the end the search comes round
    // from the other end, as Find Next does. Nothing while the list is empty.
    [[nodiscard]] std::optional<SDifferenceStep> Next(std::size_t address) const;
    [[nodiscard]] std::optional<SDifferenceStep> Previous(std::size_t address) const;

    // "Difference 2 of 5 at 01A0: image FF, chip 00", with the image's byte as `image` holds it now.
    [[nodiscard]] std::string Describe(std::size_t index, std::span<const std::uint8_t> image) const;
    // "5 bytes differ from the chip: F8 goes to the next, Shift+F8 to the one before."
    [[nodiscard]] std::string Summary() const;

private:
    std::vector<SDifference> m_differences;  // by address
    std::string m_strChipName;
};

}  // namespace programmer
