#pragma once

// Dialog units: window layouts are given in units of the dialog font (8-point, 6 x 13 pixel base units
// at 96 dpi), a quarter of the average character width across and an eighth of its height down.

namespace dialogs {

inline constexpr int kBaseUnitX = 6;
inline constexpr int kBaseUnitY = 13;

// Pixels for a horizontal or vertical dialog-unit figure, rounded to the nearest pixel (halves away from
// zero), as the window system maps dialog rectangles.
[[nodiscard]] constexpr int DluToPixelsX(int units) {
    const int scaled = units * kBaseUnitX;
    return scaled >= 0 ? (scaled + 2) / 4 : -((-scaled + 2) / 4);
}
[[nodiscard]] constexpr int DluToPixelsY(int units) {
    const int scaled = units * kBaseUnitY;
    return scaled >= 0 ? (scaled + 4) / 8 : -((-scaled + 4) / 8);
}

}  // namespace dialogs
