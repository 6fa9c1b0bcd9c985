#include "common/decimal_text.h"

// Standard
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <system_error>

namespace text {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a number too far from 1 for a double lies above the largest double rather than below the
// smallest: decided by the power of ten of its first significant digit, which for such a number is far
// from 0 on one side or the other.
bool IsHuge(std::string_view number) {
    const std::size_t exponentAt = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponentAt);
    const std::size_t pointAt = std::min(mantissa.find('.'), mantissa.size());

    long long power = 0;
    for (std::size_t i = 0; i < mantissa.size(); ++i) {
        if (i == pointAt || mantissa[i] == '0') continue;
        power = i < pointAt ? static_cast<long long>(pointAt - i) - 1 : -static_cast<long long>(i - pointAt);
        break;
    }

    // The exponent's digits were checked by the caller; far beyond any double's range, more of them
    // cannot change the answer.
    constexpr long long EXPONENT_CAP = 1'000'000;
    long long exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view digits = number.substr(exponentAt + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        for (const char digit : digits) exponent = std::min(exponent * 10 + (digit - '0'), EXPONENT_CAP);
        if (negative) exponent = -exponent;
    }
    return power + exponent >= 0;
}

}  // namespace

double LeadingDecimal(std::string_view text) {
    std::size_t pos = 0;
    const auto skipDigits = [&text, &pos] {
        const std::size_t from = pos;
        while (pos < text.size() && IsDigit(text[pos])) ++pos;
        return pos - from;
    };

    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t numberStart = pos;
    std::size_t digitCount = skipDigits();
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        digitCount += skipDigits();
    }
    if (digitCount == 0) return 0.0;
    std::size_t numberEnd = pos;
    // "2e" or "2e+" is the number 2 followed by text, as the C library reads it.
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        if (skipDigits() > 0) numberEnd = pos;
    }

    // std::from_chars reads the C locale's form whatever the process locale is.
    const std::string_view number = text.substr(numberStart, numberEnd - numberStart);
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        value = IsHuge(number) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

std::string FixedDecimals(double value, int decimals) {
    // Room for the largest double written out in full, its sign, the point and the decimals.
    std::array<char, std::numeric_limits<double>::max_exponent10 + 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc{}) return {};
    return std::string(buffer.data(), result.ptr);
}

std::string SignedLow32Decimal(std::int64_t value) {
    const auto low32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    std::array<char, std::numeric_limits<std::int32_t>::digits10 + 3> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), low32);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace text
