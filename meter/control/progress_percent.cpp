#include "control/progress_percent.h"

namespace control {

int ProgressPercent(int lower, int upper, int position) {
    if (upper == lower) return position >= upper ? 100 : 0;
    // 64 bits, so that large chip sizes and image lengths cannot overflow the product.
    const long long percent = (static_cast<long long>(position) - lower) * 100 / (static_cast<long long>(upper) - lower);
    return static_cast<int>(percent == 100 ? percent : percent % 100);
}

std::string FormatPercent(int percent) { return std::to_string(percent) + "%"; }

}  // namespace control
