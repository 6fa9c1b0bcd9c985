/*
 * Words the outcome of a chip read for the user. Both reports come from CompareImages: the blank
 * check compares the chip with a made-up image of blank bytes, the other with the user's image. A
 * missing first difference means that the two are equal.
 */
#include "programmer/chip_check.h"

// Project
#include "programmer/address_text.h"
#include "programmer/verify_result.h"

// Standard
#include <algorithm>
#include <cstdio>
#include <vector>

namespace programmer {

namespace {

std::string Bytes(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// "0010, 0011 and 01A0", and how many more there are beyond those named.
std::string AddressList(const VerifyResult& result) {
    std::string text;
    const std::size_t named = result.firstOffsets.size();
    const std::size_t more = result.differences - named;
    for (std::size_t i = 0; i < named; ++i) {
        // "and" joins the last address only when the list is complete; otherwise commas run on to
        // the closing count, so 8 addresses named out of 12 end in "and 4 more".
        if (i > 0) text += i + 1 == named && more == 0 ? " and " : ", ";
        text += AddressText(result.firstOffsets[i]);
    }
    if (more > 0) text += " and " + std::to_string(more) + " more";
    return text;
}

}  // namespace

bool IsBlank(std::span<const std::uint8_t> chip) {
    // An empty span counts as blank, since all_of is true when there is nothing to test.
    return std::all_of(chip.begin(), chip.end(), [](std::uint8_t byte) { return byte == BLANK_BYTE; });
}

std::string BlankCheckText(std::span<const std::uint8_t> chip) {
    // The blank image gets the chip's own size, so only byte values can differ.
    const VerifyResult result = CompareImages(std::vector<std::uint8_t>(chip.size(), BLANK_BYTE), chip);
    if (!result.firstDifference) return "The chip is blank: all its " + Bytes(chip.size()) + " are 0xFF.";
    return "The chip is not blank: " + Bytes(result.differences) + " of " + std::to_string(chip.size()) +
           (result.differences == 1 ? " is" : " are") + " not 0xFF, the first at address " +
           AddressText(*result.firstDifference) + ".";
}

std::string CompareText(std::span<const std::uint8_t> image, std::span<const std::uint8_t> chip) {
    const VerifyResult result = CompareImages(image, chip);
    if (!result.firstDifference) return "The chip holds the image: all " + Bytes(chip.size()) + " are the same.";
    return "The chip differs from the image in " + Bytes(result.differences) + ", at " + AddressList(result) + ".";
}

std::string NoSizeText(const std::string& chipName) {
    return "The catalogue gives the chip " + chipName +
           " no size, so there is nothing to read, write or verify. Give it its size with Korvel.";
}

}  // namespace programmer
