#pragma once

// What the hex view's model asks of the window that shows it. The model keeps every rule; the window only
// repaints, shows the caret block, moves its scroll bars, runs the auto-scroll timer and tells its owner
// about edits. A test stands in for the window with a host that records the calls.

// Project
#include "hexedit/hex_layout.h"

// Standard
#include <cstdint>

namespace hexedit {

// One scroll bar: shown or hidden, thumb positions 0..maximum, a page of `page` units, the thumb at position.
struct SScrollBar {
    bool shown = false;
    std::uint32_t maximum = 0;
    std::uint32_t page = 0;
    std::uint32_t position = 0;
    bool operator==(const SScrollBar&) const = default;
};

class IHexEditHost {
public:
    virtual ~IHexEditHost() = default;

    // Repaint the whole client area, later.
    virtual void Invalidate() = 0;
    // Show the blinking caret block at this place (client pixels), or take it away.
    virtual void PlaceCaret(const CRect& block) = 0;
    virtual void RemoveCaret() = 0;
    // Call the model's UpdateScrollBars once the pending events have been served; several posts before
    // then make one call.
    virtual void PostScrollBarUpdate() = 0;
    virtual void SetScrollBars(const SScrollBar& vertical, const SScrollBar& horizontal) = 0;
    virtual void SetVerticalPosition(std::uint32_t row) = 0;
    virtual void SetHorizontalPosition(std::uint32_t pixels) = 0;
    // A typed digit or a paste changed bytes.
    virtual void NotifyChanged() = 0;
    [[nodiscard]] virtual bool IsShiftDown() const = 0;
    [[nodiscard]] virtual bool HasFocus() const = 0;
    virtual void TakeFocus() = 0;
    // To the next control that takes the focus by Tab, or to the previous one.
    virtual void MoveFocus(bool previous) = 0;
    // The auto-scroll timer calls the model's AutoScrollTick every 5 ms while it runs.
    virtual void StartAutoScrollTimer() = 0;
    virtual void StopAutoScrollTimer() = 0;
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
};

}  // namespace hexedit
