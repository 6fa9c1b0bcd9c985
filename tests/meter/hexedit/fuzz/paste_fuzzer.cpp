// Fuzz target for pasting a "BinaryData" clipboard block into the hex view. The first bytes of the input set
// the view up (buffer length, caret, selection, read-only, focus); the rest is the block, as another
// program may have put it on the clipboard. A paste never changes the buffer's length, writes nothing into
// a read-only view, writes the block's bytes from the selection's start or the caret on and nothing
// else, and leaves the caret and the selection on bytes of the buffer, the selection in order.

// Project
#include "hexedit/hex_clipboard.h"
#include "hexedit/hex_edit_base.h"
#include "hexedit/hex_edit_host.h"

// Standard
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// No window: the paste's rules are all in the model.
class CSilentHost final : public hexedit::IHexEditHost {
public:
    explicit CSilentHost(bool focus) : m_focus(focus) {}
    void Invalidate() override {}
    void PlaceCaret(const hexedit::CRect&) override {}
    void RemoveCaret() override {}
    void PostScrollBarUpdate() override {}
    void SetScrollBars(const hexedit::SScrollBar&, const hexedit::SScrollBar&) override {}
    void SetVerticalPosition(std::uint32_t) override {}
    void SetHorizontalPosition(std::uint32_t) override {}
    void NotifyChanged() override {}
    [[nodiscard]] bool IsShiftDown() const override { return false; }
    [[nodiscard]] bool HasFocus() const override { return m_focus; }
    void TakeFocus() override {}
    void MoveFocus(bool) override {}
    void StartAutoScrollTimer() override {}
    void StopAutoScrollTimer() override {}
    void CaptureMouse() override {}
    void ReleaseMouse() override {}

private:
    bool m_focus;
};

// How the view stands before the paste, read from the input's first bytes.
struct Setup {
    static constexpr std::size_t BYTES = 9;
    std::uint32_t length = 0;  // up to 2048 bytes, 0 for an empty view
    std::uint32_t caret = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> selection;
    bool readOnly = false;
    bool focus = false;
    std::uint32_t bytesPerRow = 0;

    explicit Setup(const std::uint8_t* d) {
        const auto word = [d](int at) { return static_cast<std::uint32_t>(d[at] | (d[at + 1] << 8)); };
        length = word(0) % 2049;
        const std::uint32_t flags = d[8];
        readOnly = (flags & 1) != 0;
        focus = (flags & 2) != 0;
        bytesPerRow = (flags >> 4) * 4;  // 0: as many as fit
        if (length == 0) return;
        caret = word(2) % length;
        if ((flags & 4) != 0) {
            const std::uint32_t a = word(4) % length;
            const std::uint32_t b = word(6) % length;
            selection = std::pair{std::min(a, b), std::max(a, b)};
        }
    }
};

void RequireInsideOrNone(std::uint32_t position, std::uint32_t length) {
    Require(position < length || position == hexedit::NO_POSITION);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < Setup::BYTES) return 0;
    const Setup setup(data);
    const std::span<const std::uint8_t> block(data + Setup::BYTES, size - Setup::BYTES);

    CSilentHost host(setup.focus);
    hexedit::CHexEditBase view(host);
    view.SetCellSize(8, 16);
    view.Resize(640, 200);
    view.SetBytesPerRow(setup.bytesPerRow, setup.bytesPerRow == 0, false);
    std::vector<std::uint8_t> before(setup.length);
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<std::uint8_t>(i * 7 + 3);
    view.SetData(before.data(), setup.length, false);
    view.SetReadOnly(setup.readOnly, false);
    view.SetCaret(setup.caret, true);
    if (setup.selection) view.SetSelection(setup.selection->first, setup.selection->second, false, false);

    const std::uint32_t start = view.HasSelection() ? view.SelBegin() : view.CaretAddress();
    const bool pasted = view.PasteBlock(block);

    Require(view.Length() == setup.length);
    if (setup.length == 0) {
        // An empty view keeps its caret at 0, where SetData put it, and takes nothing.
        Require(!pasted);
        return 0;
    }
    RequireInsideOrNone(view.CaretAddress(), setup.length);
    RequireInsideOrNone(view.SelBegin(), setup.length);
    RequireInsideOrNone(view.SelEnd(), setup.length);
    if (view.HasSelection()) Require(view.SelBegin() <= view.SelEnd());

    const std::span<const std::uint8_t> after = view.Data();
    if (!pasted) {
        Require(std::equal(after.begin(), after.end(), before.begin(), before.end()));
        return 0;
    }
    Require(!setup.readOnly);
    const std::span<const std::uint8_t> offered = hexedit::BinaryBlockBytes(block);
    const std::size_t count = std::min<std::size_t>(offered.size(), setup.length - start);
    Require(count > 0);
    Require(std::equal(after.begin(), after.begin() + start, before.begin()));
    Require(std::equal(after.begin() + start, after.begin() + start + count, offered.begin()));
    Require(std::equal(after.begin() + start + count, after.end(), before.begin() + start + count));
    // The pasted bytes end up selected, so copying them gives the block back, cut to what fitted.
    Require(view.SelBegin() == start && view.SelEnd() == start + count - 1);
    const std::optional<hexedit::SClipboardBlocks> copied = view.CopyBlocks();
    Require(copied && copied->binary == hexedit::BinaryBlock(offered.first(count)));
    return 0;
}
