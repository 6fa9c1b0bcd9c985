#include "common/progress_line.h"

// Project
#include "common/decimal_text.h"

// Standard
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace cli {

namespace {

using namespace std::chrono_literals;

constexpr int kBarWidth = 20;
// A narrower bar moves too seldom to tell anything; the columns go to the figures instead.
constexpr int kSmallestBar = 5;
// A rate over a shorter time is mostly the start-up of the link.
constexpr std::chrono::steady_clock::duration kShortestRateTime = 200ms;
constexpr double kLongestTimeLeft = 99 * 3600 + 59 * 60 + 59;

constexpr char kUnknown[] = "--";

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int Columns(std::string_view text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

// The first `columns` characters of `text`.
std::string_view FirstColumns(std::string_view text, int columns) {
    std::size_t end = 0;
    for (int taken = 0; end < text.size(); ++end) {
        if (IsContinuationByte(text[end])) continue;
        if (taken == columns) break;
        ++taken;
    }
    return text.substr(0, end);
}

// Whole bytes up to 1023, then KiB and MiB with one decimal; the unit changes where the figure would
// print as 1024.
std::string FormatRate(double bytesPerSecond) {
    if (std::round(bytesPerSecond) < 1024.0) return text::FixedDecimals(bytesPerSecond, 0) + " B/s";
    const double kibPerSecond = bytesPerSecond / 1024.0;
    if (std::round(kibPerSecond * 10.0) < 10240.0) return text::FixedDecimals(kibPerSecond, 1) + " KiB/s";
    return text::FixedDecimals(kibPerSecond / 1024.0, 1) + " MiB/s";
}

std::string TwoDigits(long long value) {
    return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

// m:ss, or h:mm:ss from an hour on. Rounded up, so that 0:00 means nothing is left.
std::string FormatTimeLeft(double seconds) {
    if (!(seconds <= kLongestTimeLeft)) return kUnknown;
    const auto whole = static_cast<long long>(std::ceil(seconds));
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const std::string secondsText = TwoDigits(whole % 60);
    if (hours == 0) return std::to_string(minutes) + ":" + secondsText;
    return std::to_string(hours) + ":" + TwoDigits(minutes) + ":" + secondsText;
}

}  // namespace

std::string FormatProgressLine(std::uint64_t done, std::uint64_t total, std::chrono::steady_clock::duration elapsed,
                               int columns, std::string_view label) {
    const int width = columns - 1;
    if (width <= 0) return {};

    const bool complete = done >= total;
    const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    // Rounded down, so that 100% and a full bar mean done; the cap keeps it so where a total beyond a double's
    // precision makes the quotient itself round up to 1.
    const int percent = complete ? 100 : std::min(99, static_cast<int>(fraction * 100.0));
    std::string percentText = std::to_string(percent) + "%";
    percentText.insert(0, 4 - percentText.size(), ' ');

    std::string rateText = kUnknown;
    std::string timeText = kUnknown;
    if (done > 0 && elapsed >= kShortestRateTime) {
        const double bytesPerSecond = static_cast<double>(done) / std::chrono::duration<double>(elapsed).count();
        rateText = FormatRate(bytesPerSecond);
        timeText = FormatTimeLeft(complete ? 0.0 : static_cast<double>(total - done) / bytesPerSecond);
    }
    timeText += " left";

    // From the fullest line to the barest, the first that fits.
    const std::string withTime = percentText + "  " + rateText + "  " + timeText;
    const std::string withRate = percentText + "  " + rateText;
    const std::string labelSpace = label.empty() ? std::string() : std::string(label) + " ";

    const int barRoom = width - Columns(labelSpace) - 3 - Columns(withTime);
    if (barRoom >= kSmallestBar) {
        const int barWidth = std::min(kBarWidth, barRoom);
        const int filled = complete ? barWidth : std::min(barWidth - 1, static_cast<int>(fraction * barWidth));
        return labelSpace + "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(barWidth - filled), '.') + "] " + withTime;
    }
    for (const std::string& figures : {withTime, withRate}) {
        if (Columns(labelSpace) + Columns(figures) <= width) return labelSpace + figures;
    }
    // The percentage alone, after as much of the label as fits.
    const int labelRoom = width - Columns(percentText) - 1;
    if (!label.empty() && labelRoom > 0) return std::string(FirstColumns(label, labelRoom)) + " " + percentText;
    return std::string(FirstColumns(percentText.substr(percentText.find_first_not_of(' ')), width));
}

bool CProgressThrottle::IsRedrawDue(std::uint64_t done, std::uint64_t total,
                                    std::chrono::steady_clock::time_point now) {
    if (m_lastDrawn && done < total && now - *m_lastDrawn < kRedrawInterval) return false;
    m_lastDrawn = now;
    return true;
}

}  // namespace cli
