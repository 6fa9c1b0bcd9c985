// Long random runs of everything a user and the programmer page can do to the hex view's model, on random
// buffers: the caret, the selection and the scroll position stay where they may be, and no edit changes
// the buffer's length.

// Project
#include "hexedit/hex_clipboard.h"
#include "hexedit/hex_edit_base.h"
#include "hexedit/hex_layout.h"
#include "meter/hexedit/recording_host.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace hexedit {
namespace {

// Drives one CHexEditBase with random calls drawn from one seeded generator. Step() makes the
// calls and names them, and Broken() then inspects the model through its getters. The caller reads
// Length() before a step and hands it to Broken() afterwards, because nothing here remembers the
// earlier length.
class CRandomRun {
public:
    // No SetData call is made here, so the steps before the first SetData step run on a model that
    // was never given a buffer.
    explicit CRandomRun(unsigned seed) : m_random(seed) {
        m_model.SetCellSize(11, 22);
        m_model.Resize(400, 300);
    }

    // One random step; returns what it did, for the failure message.
    std::string Step() {
        std::ostringstream did;
        // Points reach past the 400 by 300 view on all four sides, so presses, moves and menus
        // also land outside it. The point is drawn even for steps that don't use it; moving this
        // line changes which run a seed gives.
        const CPoint p{Int(-40, 450), Int(-40, 350)};
        // Cases 1 and 2, and 5 and 6, share a body, which gives keys and pointer moves two chances
        // in 18. A value of 17 falls to the default.
        switch (Int(0, 17)) {
        case 0: {
            // One draw in four gives 0 to 3 bytes, so empty and tiny buffers turn up often beside
            // the long ones.
            const auto length = static_cast<std::uint32_t>(Int(0, 3) == 0 ? Int(0, 3) : Int(1, 3000));
            std::vector<std::uint8_t> bytes(length);
            for (auto& byte : bytes) byte = static_cast<std::uint8_t>(Int(0, 255));
            // One call in ten passes null along with whatever length was drawn, which may well be
            // non-zero.
            m_model.SetData(Int(0, 9) == 0 ? nullptr : bytes.data(), length, Int(0, 1) == 1);
            // The test looks for the prefix "SetData" to decide whether the length may change, so
            // this wording has to match the check there.
            did << "SetData " << length;
            break;
        }
        case 1:
        case 2: {
            // The flag stays as set until the next key step, so the steps in between run with it
            // too.
            m_host.shift = Int(0, 2) == 0;
            // Other serves as the upper bound of the draw; an enumerator placed after it would not
            // be reached.
            const auto key = static_cast<EKey>(Int(0, static_cast<int>(EKey::Other)));
            m_model.KeyDown(key);
            did << "key " << static_cast<int>(key) << (m_host.shift ? " shift" : "");
            break;
        }
        case 3: {
            static const char16_t typed[] = u"0123456789abcdefABCDEFgz\b \x100";
            // std::size counts the terminating zero, so the last usable index is size minus 2: 27
            // characters make 28 elements, and the draw is 0 to 26. Besides hex digits, the set
            // holds letters that are not hex digits, a backspace, a space and 0x100, which does
            // not fit in a byte.
            const char16_t ch = typed[Int(0, static_cast<int>(std::size(typed)) - 2)];
            m_model.Character(ch);
            did << "char " << static_cast<int>(ch);
            break;
        }
        case 4: m_model.ButtonDown(p, 4, 4); did << "down"; break;
        case 5:
        // Down, move and up are drawn independently, so a move or an up can arrive with no press
        // before it.
        case 6: m_model.PointerMove(p, Int(0, 5) != 0); did << "move"; break;
        case 7: m_model.ButtonUp(); did << "up"; break;
        case 8: m_model.DoubleClick(p); did << "double click"; break;
        case 9:
            for (int tick = Int(1, 20); tick > 0; --tick) m_model.AutoScrollTick();
            did << "ticks";
            break;
        case 10: m_model.Wheel(Int(-500, 500)); did << "wheel"; break;
        case 11: {
            const auto request = static_cast<EScrollRequest>(Int(0, static_cast<int>(EScrollRequest::Other)));
            if (Int(0, 1) == 0) {
                m_model.VerticalScroll(request, Int(-5, 400));
            } else {
                m_model.HorizontalScroll(request, Int(-5, 400));
            }
            did << "scroll bar";
            break;
        }
        case 12: {
            std::vector<std::uint8_t> block(static_cast<std::size_t>(Int(0, 40)));
            for (auto& byte : block) byte = static_cast<std::uint8_t>(Int(0, 255));
            // The size check is needed because subspan(4) on a shorter span is undefined. The size
            // logged below is that of the converted block, not of the one drawn.
            if (block.size() >= 4 && Int(0, 1) == 0) block = BinaryBlock(std::span(block).subspan(4));
            m_model.PasteBlock(block);
            did << "paste " << block.size();
            break;
        }
        case 13: {
            const auto begin = static_cast<std::uint32_t>(Int(0, 3100));
            // Begin can be 3100 and the end 3600, while buffers stop at 3000 bytes, so ranges
            // partly or wholly past the end are requested.
            m_model.SetSelection(begin, begin + static_cast<std::uint32_t>(Int(0, 500)), Int(0, 1) == 1, true);
            did << "select";
            break;
        }
        case 14: m_model.SelectAll(); did << "select all"; break;
        case 15:
            m_model.Resize(Int(0, 800), Int(0, 600));
            m_model.SetBytesPerRow(static_cast<std::uint32_t>(Int(0, 40)), Int(0, 1) == 1, false);
            m_model.SetShowAddress(Int(0, 1) == 1, false);
            m_model.SetShowAscii(Int(0, 1) == 1, false);
            m_model.SetAddressDigits(static_cast<std::uint8_t>(Int(0, 10)), false);
            did << "layout";
            break;
        case 16:
            m_model.SetReadOnly(Int(0, 3) == 0, false);
            if (Int(0, 1) == 0) {
                // The host's flag changes before the model is told, so the two agree while the
                // model handles the call.
                m_host.focus = false;
                m_model.FocusLost();
            } else {
                m_host.focus = true;
                m_model.FocusGained();
            }
            m_model.UpdateScrollBars();
            did << "focus";
            break;
        default: m_model.ContextMenuAt(p); did << "context menu"; break;
        }
        return did.str();
    }

    // Empty when every invariant holds, else what broke.
    [[nodiscard]] std::string Broken(std::uint32_t lengthBefore, bool lengthMayChange) const {
        const std::uint32_t length = m_model.Length();
        // NO_POSITION counts as valid because it stands for an absent selection or drag end.
        const auto inside = [&](std::uint32_t position) { return position == NO_POSITION || position < length; };
        if (!lengthMayChange && length != lengthBefore) return "length changed";
        // An empty buffer has no address below its length, so the caret is checked only when there
        // is data.
        if (m_model.HasData() && m_model.CaretAddress() >= length) return "caret outside the buffer";
        if (!inside(m_model.SelBegin()) || !inside(m_model.SelEnd())) return "selection outside the buffer";
        if (m_model.HasSelection() && m_model.SelBegin() > m_model.SelEnd()) return "selection ends reversed";
        if (!inside(m_model.DragAnchor()) || !inside(m_model.DragEnd())) return "drag ends outside the buffer";
        if (m_model.TopRow() > m_model.Layout().maxTopRow) return "top row past its limit";
        if (m_model.HOffset() > m_model.Layout().maxHOffset) return "offset past its limit";
        if (m_host.caret) {
            // The caret may stick out two units on either side: with text.left at 50, a left edge
            // of 48 passes and 47 fails.
            const CRect& text = m_model.Layout().textRect;
            if (m_host.caret->left < text.left - 2 || m_host.caret->right > text.right + 2) return "caret beyond the clip";
        }
        return {};
    }

    [[nodiscard]] std::uint32_t Length() const { return m_model.Length(); }

private:
    // Both bounds are inclusive. The standard does not fix the distribution's algorithm, so a seed
    // may give a different run with another standard library.
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    std::mt19937 m_random;
    // Declared before m_model, which is constructed from it and so has to be destroyed first.
    hexedit_test::CRecordingHost m_host;
    CHexEditBase m_model{m_host};
};

TEST(HexEditPropertyTest, RandomRunsKeepTheInvariants) {
    for (const unsigned seed : {1U, 2U, 3U, 20240611U}) {
        CRandomRun run(seed);
        std::vector<std::string> history;
        for (int step = 0; step < 20000; ++step) {
            // Read before Step(), since afterwards the old length is gone.
            const std::uint32_t before = run.Length();
            history.push_back(run.Step());
            const std::string broken = run.Broken(before, history.back().starts_with("SetData"));
            if (!broken.empty()) {
                std::string last;
                // The comparison keeps the unsigned subtraction from wrapping when there are fewer
                // than eight entries. With 20 entries the loop prints 12 to 19.
                for (std::size_t i = history.size() > 8 ? history.size() - 8 : 0; i < history.size(); ++i)
                    last += history[i] + "; ";
                // FAIL() returns from the test, so the remaining seeds are not run after a
                // failure.
                FAIL() << "seed " << seed << " step " << step << ": " << broken << " after " << last;
            }
        }
    }
}

}  // namespace
}  // namespace hexedit
