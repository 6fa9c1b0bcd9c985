/*
 * Checks a chip's settings against each other and its name against the catalogue, and words each
 * mismatch for the user. The three checks are independent of one another: each gives an empty
 * vector when it has nothing to say, else one warning tagged with the field to correct.
 * WarningQuestion joins the texts gathered from them into one question.
 */
#include "korvel/core/setup_warnings.h"

#include "catalogue/data_chips.h"
#include "korvel/core/setup_choice.h"

#include <cstdint>

namespace korvel {

namespace {

// The fewest address bits that reach `words` words.
unsigned BitsForWords(std::uint32_t words) {
    // Counts up to the smallest power of two that holds the words: 128 gives 7, 129 gives 8, and
    // both 0 and 1 give 0. The shift is done in 64 bits, so that a count above 2^31 ends at 32
    // instead of overflowing.
    unsigned bits = 0;
    while ((std::uint64_t{1} << bits) < words) ++bits;
    return bits;
}

std::string Bytes(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

std::vector<SetupWarning> MicrowireWarnings(const catalogue::MicrowireSettings& settings) {
    // With no size there is nothing to hold the address bits against.
    if (settings.length == 0) return {};
    const unsigned wordBytes = HasSixteenBitWords(settings.typeCode) ? 2 : 1;
    const char* const width = wordBytes == 2 ? "16-bit" : "8-bit";
    const unsigned bits = settings.addressBits;
    // An odd byte count is rounded up to whole words: 257 bytes in 16-bit words make 129 words and
    // need 8 bits.
    const unsigned needed = BitsForWords((settings.length + wordBytes - 1) / wordBytes);
    const std::uint64_t reached = (std::uint64_t{1} << bits) * wordBytes;
    if (bits < needed) {
        return {{SetupWarning::Field::Length,
                 std::to_string(bits) + " address bits reach " + Bytes(reached) + " in " + width + " words, not the " +
                     Bytes(settings.length) + " given as the size (which need " + std::to_string(needed) +
                     " address bits)."}};
    }
    // One spare bit passes without a warning. 256 bytes in 16-bit words need 7 bits, so 7 and 8
    // pass, while 6 is caught above and 9 here.
    if (bits > needed + 1) {
        return {{SetupWarning::Field::Length,
                 std::to_string(bits) + " address bits reach " + Bytes(reached) + " in " + width +
                     " words, far more than the " + Bytes(settings.length) + " given as the size (which need " +
                     std::to_string(needed) + " address bits, or " + std::to_string(needed + 1) +
                     " on chips that send one spare bit)."}};
    }
    return {};
}

std::vector<SetupWarning> I2cWarnings(const catalogue::I2cSettings& settings) {
    if (settings.writeBufferSize <= settings.length) return {};
    return {{SetupWarning::Field::Length, "The write buffer of " + Bytes(settings.writeBufferSize) +
                                              " is larger than the chip's size of " + Bytes(settings.length) + "."}};
}

std::vector<SetupWarning> NameWarnings(const catalogue::CDataChips& chips, int chipIndex, const std::string& name) {
    for (int index = 0; index < chips.GetCount(); ++index) {
        // The chip's own entry is skipped, so that keeping its name raises no warning.
        if (index == chipIndex || chips.GetName(index) != name) continue;
        const bool first = index < chipIndex;
        return {{SetupWarning::Field::Name,
                 "Another chip is already named \"" + name + "\". meter's programmer page uses the first of the two "
                     "in the file, so " + (first ? "this one" : "the other one") + " could not be chosen there."}};
    }
    return {};
}

std::string WarningQuestion(const std::vector<SetupWarning>& warnings) {
    std::string text;
    for (const SetupWarning& warning : warnings) text += warning.text + "\n\n";
    return text + "Save the chip as it is?";
}

}  // namespace korvel
