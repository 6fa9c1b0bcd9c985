#pragma once

// A stand-in for the window around the hex view's model: it records what the model asks for and answers
// the focus and Shift questions as the test sets them.

// Project
#include "hexedit/hex_edit_host.h"
#include "hexedit/hex_layout.h"

// Standard
#include <cstdint>
#include <optional>

namespace hexedit_test {

class CRecordingHost : public hexedit::IHexEditHost {
public:
    void Invalidate() override { ++invalidations; }
    void PlaceCaret(const hexedit::CRect& block) override { caret = block; }
    void RemoveCaret() override { caret.reset(); }
    void PostScrollBarUpdate() override { ++scrollBarPosts; }
    void SetScrollBars(const hexedit::SScrollBar& v, const hexedit::SScrollBar& h) override {
        vertical = v;
        horizontal = h;
    }
    void SetVerticalPosition(std::uint32_t row) override { vertical.position = row; }
    void SetHorizontalPosition(std::uint32_t pixels) override { horizontal.position = pixels; }
    void NotifyChanged() override { ++changes; }
    [[nodiscard]] bool IsShiftDown() const override { return shift; }
    [[nodiscard]] bool HasFocus() const override { return focus; }
    void TakeFocus() override { focus = true; }
    void MoveFocus(bool previous) override { focusMoves += previous ? -1 : +1; }
    void StartAutoScrollTimer() override { timerRunning = true; }
    void StopAutoScrollTimer() override { timerRunning = false; }
    void CaptureMouse() override { captured = true; }
    void ReleaseMouse() override { captured = false; }

    int invalidations = 0;
    int scrollBarPosts = 0;
    int changes = 0;
    int focusMoves = 0;
    bool shift = false;
    bool focus = true;
    bool timerRunning = false;
    bool captured = false;
    std::optional<hexedit::CRect> caret;
    hexedit::SScrollBar vertical;
    hexedit::SScrollBar horizontal;
};

}  // namespace hexedit_test
