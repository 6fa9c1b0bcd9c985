/*
 * Turns a raw count into what the digit display shows: first a decimal text scaled for the gate
 * and input, then one picture per digit position. The number and its unit picture are chosen
 * separately from the same gate index, so the two choices must agree: hertz for gates 0 and 1,
 * kilohertz for 2 and 3.
 */
#include "counter/counter_display.h"

// Project
#include "common/decimal_text.h"
#include "counter/counter_reading.h"

namespace counter {

std::string FormatFrequency(std::uint32_t count, int gateIndex, int inputIndex) {
    const double value = count;
    const bool divided = InputDivisor(inputIndex) != 1;
    double shown = 0;
    int decimals = 0;
    // Each case scales by the input's divisor over the gate time. A count of 1234 at gate 2 is
    // 12340 Hz on the 1:1 input, shown as "12.34", and "123.4" on the 10:1 input.
    switch (gateIndex) {
    case 0:
        shown = divided ? value : value / 10;
        decimals = divided ? 0 : 1;
        break;
    case 1:
        shown = divided ? value * 10 : value;
        decimals = 0;
        break;
    case 2:
        shown = divided ? value / 10 : value / 100;
        decimals = divided ? 1 : 2;
        break;
    case 3:
        shown = divided ? value : value / 10;
        decimals = divided ? 0 : 1;
        break;
    default:
        return {};
    }
    // With a full stop whatever the locale: the display has a picture for the point, none for a comma.
    return text::FixedDecimals(shown, decimals);
}

std::optional<int> UnitImage(int gateIndex) {
    if (gateIndex == 0 || gateIndex == 1) return IMAGE_HZ;
    if (gateIndex == 2 || gateIndex == 3) return IMAGE_KHZ;
    return std::nullopt;
}

std::array<std::optional<int>, DIGIT_POSITIONS> MapDigits(const std::string& text) {
    std::array<std::optional<int>, DIGIT_POSITIONS> images{};
    const int length = static_cast<int>(text.size());
    // For "50.0", positions 4 to 1 take 5, 0, the point and 0, and 5 to 9 are blank; a text of
    // more than nine characters loses its leading ones.
    for (int position = DIGIT_POSITIONS - 1; position >= 0; --position) {
        if (length < position) {
            images[position] = IMAGE_BLANK;
            continue;
        }
        // Position `length` holds the first character, position 1 the last, position 0 the terminator.
        const char c = position == 0 ? '\0' : text[static_cast<size_t>(length - position)];
        if (c == ' ')
            images[position] = IMAGE_BLANK;
        else if (c == '-')
            images[position] = IMAGE_MINUS;
        else if (c == '.')
            images[position] = IMAGE_POINT;
        else if (c >= '0' && c <= '9')
            images[position] = IMAGE_DIGIT_0 + (c - '0');
    }
    return images;
}

}  // namespace counter
