/*
 * Records where a chip differed from the image and finds the neighbouring difference from any
 * address. Take fills the list in rising address order, and Next and Previous rely on that order
 * for their binary searches. Only the chip's bytes are stored, so Describe needs the current image
 * passed in.
 */
#include "programmer/difference_list.h"

// Project
#include "programmer/address_text.h"

// Standard
#include <algorithm>
#include <cstdio>

namespace programmer {

void CDifferenceList::Take(const std::string& chipName, std::span<const std::uint8_t> image,
                           std::span<const std::uint8_t> chip) {
    m_differences.clear();
    m_strChipName = chipName;
    // A read fills an image of the chip's size, so both have one length; a shorter one is no chip's bytes.
    const std::size_t shared = std::min(image.size(), chip.size());
    // Walking upwards keeps the list sorted by address without a sort.
    for (std::size_t address = 0; address < shared; ++address) {
        if (image[address] != chip[address])
            m_differences.push_back({static_cast<std::uint32_t>(address), chip[address]});
    }
}

void CDifferenceList::Clear() {
    m_differences.clear();
    m_strChipName.clear();
}

std::optional<SDifferenceStep> CDifferenceList::Next(std::size_t address) const {
    if (m_differences.empty()) return std::nullopt;
    // Finds the first entry strictly after the address, so a step from a difference moves on: with
    // entries at 0010 and 0020, Next from 0010 gives index 1, and from 0020 it wraps to index 0.
    const auto after = std::upper_bound(m_differences.begin(), m_differences.end(), address,
                                        [](std::size_t at, const SDifference& d) { return at < d.address; });
    if (after == m_differences.end()) return SDifferenceStep{0, true};
    return SDifferenceStep{static_cast<std::size_t>(after - m_differences.begin()), false};
}

std::optional<SDifferenceStep> CDifferenceList::Previous(std::size_t address) const {
    if (m_differences.empty()) return std::nullopt;
    // Finds the first entry at or after the address; the one before it is the answer. From 0020 in
    // the same list that is index 0, and from 0010 the step wraps to index 1.
    const auto from = std::lower_bound(m_differences.begin(), m_differences.end(), address,
                                       [](const SDifference& d, std::size_t at) { return d.address < at; });
    if (from == m_differences.begin()) return SDifferenceStep{m_differences.size() - 1, true};
    return SDifferenceStep{static_cast<std::size_t>(from - m_differences.begin()) - 1, false};
}

std::string CDifferenceList::Describe(std::size_t index, std::span<const std::uint8_t> image) const {
    // The index is not checked, so it must be below Count().
    const SDifference& difference = m_differences[index];
    std::string text = "Difference " + std::to_string(index + 1) + " of " + std::to_string(m_differences.size()) +
                       " at " + HexDigits(difference.address, 4) + ": image ";
    // An image now shorter than the recorded address has no byte to show, so dashes stand in for
    // it.
    text += difference.address < image.size() ? HexDigits(image[difference.address], 2) : std::string("--");
    text += ", chip " + HexDigits(difference.chip, 2);
    if (difference.address < image.size() && image[difference.address] == difference.chip)
        text += " (the image now matches)";
    return text;
}

std::string CDifferenceList::Summary() const {
    const std::size_t count = m_differences.size();
    return std::to_string(count) + (count == 1 ? " byte differs" : " bytes differ") +
           " from the chip: F8 goes to the next, Shift+F8 to the one before.";
}

}  // namespace programmer
