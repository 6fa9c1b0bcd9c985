#pragma once

// The hex view's colours: each column on a band of its own, the client area around them grey.

// Qt
#include <QColor>

namespace hexedit {

inline constexpr QColor colAddressBk{90, 0, 0};
inline constexpr QColor colAddressText{255, 0, 0};
inline constexpr QColor colHexBk{180, 210, 190};
inline constexpr QColor colHexText{0, 0, 255};
inline constexpr QColor colAsciiBk{0, 20, 0};
inline constexpr QColor colAsciiText{0, 255, 0};
inline constexpr QColor colBackground{210, 210, 210};

}  // namespace hexedit
