#pragma once

// Every page of the main window is a borderless child of this size, in dialog units, at the top-left corner
// of the window's client area.

namespace pages {

inline constexpr int PAGE_WIDTH_DLU = 526;
inline constexpr int PAGE_HEIGHT_DLU = 366;

}  // namespace pages
