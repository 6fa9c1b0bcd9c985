/*
 * Turns the --serial text into a checked spec, counts numbers from it and writes one into an
 * image. ParseSerialSpec splits the text, reads each part with ParseNumber and refuses a step of
 * 0, by which SerialNumberAfter later divides. The two counting functions guard only against
 * passing 64 bits; whether a number fits its bytes is tested by CheckSerialNumberFits, which Stamp
 * calls before it writes. Failures come back as text that starts with the option's name, and an
 * empty text means success.
 */
#include "production/serial_spec.h"

// Project
#include "production/number_text.h"

// Standard
#include <limits>
#include <optional>
#include <vector>

namespace production {

namespace {

constexpr std::uint64_t LARGEST = std::numeric_limits<std::uint64_t>::max();
constexpr std::string_view OPTION = "--serial: ";

// "8192 (0x2000)": the user may have typed either.
std::string Both(std::uint64_t value) { return std::to_string(value) + " (" + HexNumber(value) + ")"; }

unsigned MostBytes(SerialFormat format) {
    return format == SerialFormat::Ascii ? MOST_ASCII_BYTES : MOST_BINARY_BYTES;
}

// The largest number that BYTES hold in the format.
std::uint64_t LargestFitting(const SerialSpec& spec) {
    if (spec.format == SerialFormat::Ascii) {
        // Twenty digits hold every 64-bit number, though not twenty nines.
        if (spec.bytes >= MOST_ASCII_BYTES) return LARGEST;
        std::uint64_t largest = 0;
        // Each round appends a nine, so three digits give 9, 99 and then 999.
        for (unsigned digit = 0; digit < spec.bytes; ++digit) largest = largest * 10 + 9;
        return largest;
    }
    // Shifting a 64-bit value by 64 bits is undefined, so eight bytes are answered before the
    // shift. Two bytes give 65536 - 1 = 65535.
    if (spec.bytes >= MOST_BINARY_BYTES) return LARGEST;
    return (std::uint64_t{1} << (8 * spec.bytes)) - 1;
}

std::string FitText(const SerialSpec& spec, std::uint64_t number, std::string_view what) {
    if (number <= LargestFitting(spec)) return {};
    const std::string unit = spec.format == SerialFormat::Ascii ? " digit" : " byte";
    return std::string(OPTION) + std::string(what) + " " + std::to_string(number) + " does not fit in " +
           std::to_string(spec.bytes) + unit + (spec.bytes == 1 ? "" : "s") + " (at most " +
           std::to_string(LargestFitting(spec)) + ")";
}

// Empty parts are kept, so "1::2" gives three parts and ParseNumber then refuses the middle one.
// The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> SplitAtColons(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':')) {
        parts.push_back(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    parts.push_back(text);
    return parts;
}

SerialSpecInput Failed(std::string why) { return {SerialSpec{}, std::string(OPTION) + std::move(why)}; }

}  // namespace

SerialFormatInput ParseSerialFormat(std::string_view word) {
    for (SerialFormat format : {SerialFormat::LittleEndian, SerialFormat::BigEndian, SerialFormat::Ascii})
        if (word == SerialFormatWord(format)) return {format, {}};
    return {SerialFormat::LittleEndian, "--serial-format: must be le, be or ascii, not \"" + std::string(word) + "\""};
}

std::string_view SerialFormatWord(SerialFormat format) {
    switch (format) {
    case SerialFormat::LittleEndian: return "le";
    case SerialFormat::BigEndian: return "be";
    case SerialFormat::Ascii: return "ascii";
    }
    return "le";
}

SerialSpecInput ParseSerialSpec(std::string_view text, SerialFormat format) {
    const std::vector<std::string_view> parts = SplitAtColons(text);
    if (parts.size() < 3 || parts.size() > 4)
        return Failed("expected ADDR:BYTES:START[:STEP], not \"" + std::string(text) + "\"");
    constexpr const char* NAMES[] = {"ADDR", "BYTES", "START", "STEP"};
    // STEP stays 1 when the text has only three parts.
    std::uint64_t values[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::optional<std::uint64_t> value = ParseNumber(parts[i]);
        if (!value)
            return Failed(std::string(NAMES[i]) + " must be a decimal or 0x-hex number up to " +
                          std::to_string(LARGEST) + ", not \"" + std::string(parts[i]) + "\"");
        values[i] = *value;
    }
    const unsigned mostBytes = MostBytes(format);
    // Tested while still 64 bits wide: the narrowing to unsigned below could otherwise turn a huge
    // BYTES into a small, acceptable one.
    if (values[1] < 1 || values[1] > mostBytes)
        return Failed("BYTES must be 1 to " + std::to_string(mostBytes) +
                      (format == SerialFormat::Ascii ? " for ascii" : "") + ", not " + std::to_string(values[1]));
    if (values[3] == 0) return Failed("STEP may not be 0");
    const SerialSpec spec{values[0], static_cast<unsigned>(values[1]), values[2], values[3], format};
    if (std::string error = FitText(spec, spec.start, "START"); !error.empty()) return {SerialSpec{}, error};
    return {spec, {}};
}

std::string CheckSerialInChip(const SerialSpec& spec, std::uint64_t chipSize) {
    // Tested before the sum below, which could wrap: four bytes at the highest 64-bit address
    // would end at 3 and seem to lie inside the chip.
    if (spec.address > LARGEST - spec.bytes)
        return std::string(OPTION) + "ADDR " + HexNumber(spec.address) + " lies past the end of the chip of " +
               Both(chipSize) + " bytes";
    const std::uint64_t end = spec.address + spec.bytes;
    if (end <= chipSize) return {};
    return std::string(OPTION) + "ADDR+BYTES is " + Both(end) + ", past the end of the chip of " + Both(chipSize) +
           " bytes";
}

std::string CheckSerialNumberFits(const SerialSpec& spec, std::uint64_t number) {
    return FitText(spec, number, "the serial number");
}

SerialNumber SerialNumberAfter(const SerialSpec& spec, std::uint64_t chips) {
    // Dividing the room that is left, instead of multiplying first, keeps the test itself from
    // overflowing. From start 1000 with step 5, three chips give 1015.
    if (chips > (LARGEST - spec.start) / spec.step)
        return {0, std::string(OPTION) + "the serial number after " + std::to_string(chips) + " chips lies beyond " +
                       std::to_string(LARGEST) + ", the largest that can be counted"};
    return {spec.start + chips * spec.step, {}};
}

SerialNumber NextSerialNumber(const SerialSpec& spec, std::uint64_t number) {
    // Subtracting from the maximum avoids a sum that has already wrapped by the time it is
    // compared.
    if (number > LARGEST - spec.step)
        return {0, std::string(OPTION) + "the serial number after " + std::to_string(number) + " lies beyond " +
                       std::to_string(LARGEST) + ", the largest that can be counted"};
    return {number + spec.step, {}};
}

std::string Stamp(const SerialSpec& spec, std::uint64_t number, std::span<std::uint8_t> image) {
    // Both checks come before the first write, so a refusal leaves the image untouched. This one
    // also keeps the subspan below within the image.
    if (std::string error = CheckSerialInChip(spec, image.size()); !error.empty()) return error;
    if (std::string error = CheckSerialNumberFits(spec, number); !error.empty()) return error;
    const std::span<std::uint8_t> field = image.subspan(spec.address, spec.bytes);
    std::uint64_t rest = number;
    // Filled from the least significant end: for le that is the first byte, for be and ascii the last.
    for (std::size_t i = 0; i < field.size(); ++i) {
        std::uint8_t& target = spec.format == SerialFormat::LittleEndian ? field[i] : field[field.size() - 1 - i];
        if (spec.format == SerialFormat::Ascii) {
            // The number 42 in four bytes is written from the last byte backwards as 2, 4, 0, 0,
            // which reads "0042".
            target = static_cast<std::uint8_t>('0' + rest % 10);
            rest /= 10;
        } else {
            // 0x1234 in two bytes becomes 34 12 for le and 12 34 for be; bytes beyond the number's
            // own become 0.
            target = static_cast<std::uint8_t>(rest & 0xFF);
            rest >>= 8;
        }
    }
    return {};
}

}  // namespace production
