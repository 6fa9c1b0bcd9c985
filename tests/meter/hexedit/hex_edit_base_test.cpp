// The hex view's rules on a model driven by hand: the window around it is a recording stand-in.

// Project
#include "hexedit/hex_clipboard.h"
#include "hexedit/hex_edit_base.h"
#include "hexedit/hex_layout.h"
#include "meter/hexedit/recording_host.h"
#include "meter/hexedit/view_points.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hexedit {
namespace {

// With 10 pixel wide cells and three cells to a byte (two digits and a space), byte n of a row
// starts 30 * n pixels into the hex column. The pixel numbers in the tests rest on this.
constexpr int CW = 10;
constexpr int CH = 20;

// Holds a view and the recording host it reports to. A test calls Load first, then drives the view
// directly. Load resets the invalidation count but no other field of the host, so a test that
// loads several times clears the change count or the Shift state itself where it matters.
class HexEditBaseTest : public ::testing::Test {
protected:
    // Bytes equal to their offsets (modulo 256), 16 to a row; the default text area holds the hex column
    // exactly and ten full rows.
    void Load(std::uint32_t length, int textWidth = 47 * CW, int textHeight = 10 * CH) {
        // The cell size and the window size come before the data, so the row counts are settled
        // when the bytes arrive. Resize takes the whole client area, so the inset is added on both
        // sides to leave exactly textWidth by textHeight for the text.
        model.SetCellSize(CW, CH);
        model.Resize(textWidth + 2 * TEXT_INSET, textHeight + 2 * TEXT_INSET);
        bytes.resize(length);
        std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
        model.SetData(bytes.data(), length, false);
        // The setup above may ask for repaints of its own. Clearing the count here lets a test
        // count just the ones its own calls cause.
        host.invalidations = 0;
    }

    [[nodiscard]] CPoint PointOf(std::uint32_t address, bool high) const {
        return hexedit_test::PointOf(model, address, high);
    }

    void ExpectCaret(std::uint32_t address, bool high) const {
        EXPECT_EQ(model.CaretAddress(), address);
        EXPECT_EQ(model.CaretHighNibble(), high);
    }

    void ExpectSelection(std::uint32_t begin, std::uint32_t end) const {
        EXPECT_EQ(model.SelBegin(), begin);
        EXPECT_EQ(model.SelEnd(), end);
    }

    // Must be declared before the model, which is constructed with a reference to it. Members are
    // destroyed in reverse order, so the host also outlives the model.
    hexedit_test::CRecordingHost host;
    CHexEditBase model{host};
    std::vector<std::uint8_t> bytes;
};

TEST_F(HexEditBaseTest, EmptyViewIgnoresKeysAndClicks) {
    for (const std::uint32_t count : {100U, 0U}) {
        Load(256);
        // Gives the view a scroll position to lose: 256 bytes are 16 rows with ten shown, so row 3
        // is a legal top row.
        model.SetTopRow(3, false);
        // The two ways to an empty view: a count of 100 with a null pointer, and a valid pointer
        // with a count of 0.
        const std::uint8_t* source = count == 0 ? bytes.data() : nullptr;
        model.SetData(source, count, true);
        // Focus is off so that the click below has to take it, and Shift is held so that the keys
        // and the click would extend a selection if the empty view let them.
        host.focus = false;
        host.shift = true;
        model.KeyDown(EKey::End);
        model.KeyDown(EKey::Right);
        model.Character(u'a');
        model.ButtonDown({60, 30}, 4, 4);
        model.PointerMove({200, 300}, true);
        model.DoubleClick({60, 30});
        model.Wheel(-240);
        model.VerticalScroll(EScrollRequest::LineForward, 0);
        model.ContextMenuAt({60, 30});
        EXPECT_EQ(model.Length(), 0U);
        EXPECT_TRUE(model.Data().empty());
        ExpectCaret(0, true);
        ExpectSelection(NO_POSITION, NO_POSITION);
        EXPECT_EQ(model.DragAnchor(), NO_POSITION);
        EXPECT_EQ(model.TopRow(), 0U);
        EXPECT_EQ(host.changes, 0);
        EXPECT_FALSE(host.caret);
        EXPECT_TRUE(host.focus) << "a click still takes the focus";
    }
}

TEST_F(HexEditBaseTest, NewDataPutsTheCaretFirstAndKeepsTheScrollPositionWithinItsLimits) {
    Load(4096);
    model.SetTopRow(100, false);
    model.SetSelection(1700, 1800, false, false);
    model.SetCaret(1650, false);
    model.SetData(bytes.data(), 256, true);
    EXPECT_EQ(model.TopRow(), 6U);  // 16 rows, 10 of them full
    ExpectCaret(0, true);
    ExpectSelection(NO_POSITION, NO_POSITION);
    // The scroll and the selection before were set without a repaint and moving the caret asks for
    // none, so the one invalidation belongs to SetData.
    EXPECT_EQ(host.invalidations, 1);
}

TEST_F(HexEditBaseTest, CaretStopsAtBothEnds) {
    struct Case {
        std::uint32_t from;
        bool fromHigh;
        std::int64_t delta;
        bool high;
        std::uint32_t to;
        bool toHigh;
    };
    // A move that would pass an end stops on the outermost nibble, whatever nibble was asked for:
    // 250 + 100 gives the low nibble of 255, 3 - 10 the high nibble of 0. A move that lands
    // exactly on byte 0, as 3 - 3 does, keeps the nibble asked for, and a delta of 0 changes the
    // nibble alone.
    const Case cases[] = {
        {255, false, +1, true, 255, false}, {0, true, -1, false, 0, true},   {250, true, +100, true, 255, false},
        {3, false, -10, false, 0, true},    {3, false, -3, false, 0, false}, {7, true, 0, false, 7, false},
    };
    Load(256);
    for (const auto& c : cases) {
        model.SetCaret(c.from, c.fromHigh);
        model.MoveCaret(c.delta, c.high);
        EXPECT_EQ(model.CaretAddress(), c.to) << c.from << " by " << c.delta;
        EXPECT_EQ(model.CaretHighNibble(), c.toHigh) << c.from << " by " << c.delta;
    }
}

TEST_F(HexEditBaseTest, KeysMoveTheCaret) {
    struct Case {
        std::uint32_t from;
        bool fromHigh;
        EKey key;
        std::uint32_t to;
        bool toHigh;
    };
    // Left and Right go by nibbles, Up and Down by 16 bytes with the nibble kept. Where a row up
    // or down does not exist, the caret goes to the very end instead of staying: 3 - 16 gives byte
    // 0, 250 + 16 gives byte 255. PageDown adds 9 * 16 = 144, so 5 becomes 149, and PageUp takes
    // 200 to 56.
    const Case cases[] = {
        {100, false, EKey::Home, 0, true},   {5, true, EKey::End, 255, false},   // the whole buffer, not the row
        {3, false, EKey::Up, 0, true},       {250, true, EKey::Down, 255, false},
        {20, false, EKey::Up, 4, false},     {20, true, EKey::Down, 36, true},
        {5, true, EKey::Left, 4, false},     {5, false, EKey::Left, 5, true},
        {5, true, EKey::Right, 5, false},    {5, false, EKey::Right, 6, true},
        {5, true, EKey::PageDown, 149, true},  // nine rows: one less than the ten shown
        {200, false, EKey::PageUp, 56, false},
        {9, false, EKey::Other, 9, false},
    };
    Load(256);
    for (const auto& c : cases) {
        model.SetCaret(c.from, c.fromHigh);
        model.KeyDown(c.key);
        EXPECT_EQ(model.CaretAddress(), c.to) << "from " << c.from << " key " << static_cast<int>(c.key);
        EXPECT_EQ(model.CaretHighNibble(), c.toHigh) << "from " << c.from << " key " << static_cast<int>(c.key);
    }
}

TEST_F(HexEditBaseTest, TabMovesTheFocusBothWays) {
    Load(16);
    model.KeyDown(EKey::Tab);
    host.shift = true;
    model.KeyDown(EKey::Tab);
    model.KeyDown(EKey::Tab);
    // The host adds one for a move forward and takes one off for a move back: one plain Tab, then
    // two with Shift.
    EXPECT_EQ(host.focusMoves, 1 - 2);
}

TEST_F(HexEditBaseTest, SelectionIsClampedAndTheSameSelectionRepaintsNothing) {
    Load(256);
    model.SetSelection(5, 1000, false, true);
    ExpectSelection(5, 255);
    EXPECT_EQ(host.invalidations, 1);
    // The first call asked for 1000 but was stored as 255. Asking for 255 now matches what is
    // stored, so no second repaint follows, even though one is allowed.
    model.SetSelection(5, 255, false, true);
    EXPECT_EQ(host.invalidations, 1);
}

// Ends given the wrong way round were stored as given, and a copy then took a negative length.
TEST_F(HexEditBaseTest, SelectionEndsAreOrderedBeforeAnyoneReadsThem) {
    // Two real ends are put in order and cut to the last byte, so 1000 and 5 become 5 and 255. An
    // end of NO_POSITION is neither swapped nor cut, and with one end missing there is nothing to
    // copy.
    const struct Case {
        std::uint32_t begin, end;
        std::uint32_t selBegin, selEnd;
    } cases[] = {
        {30, 10, 10, 30},
        {1000, 5, 5, 255},
        {NO_POSITION, 7, NO_POSITION, 7},
        {7, NO_POSITION, 7, NO_POSITION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + ", " + std::to_string(c.end));
        Load(256);
        model.SetSelection(c.begin, c.end, true, false);
        ExpectSelection(c.selBegin, c.selEnd);
        const std::optional<SClipboardBlocks> copied = model.CopyBlocks();
        if (c.selBegin == NO_POSITION || c.selEnd == NO_POSITION) {
            EXPECT_FALSE(copied);
            continue;
        }
        ASSERT_TRUE(copied);
        // The end of a selection is its last byte, not the one after it, hence the + 1: 10 to 30
        // is 21 bytes.
        const std::vector<std::uint8_t> expected(bytes.begin() + c.selBegin, bytes.begin() + c.selEnd + 1);
        const std::span<const std::uint8_t> got = BinaryBlockBytes(copied->binary);
        EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), expected);
    }
}

TEST_F(HexEditBaseTest, TypedDigitsOverwriteOneNibbleEach) {
    Load(256);
    bytes[7] = 0x12;
    // The view keeps its own copy, so the changed byte reaches it only by loading the data again.
    model.SetData(bytes.data(), 256, false);
    model.SetCaret(7, true);
    // A digit replaces the nibble under the caret and keeps the other: 0x12 with A on the high
    // nibble gives 0xA2, then 5 on the low nibble gives 0xA5. The caret moves one nibble each
    // time, so the second digit takes it to the next byte.
    EXPECT_TRUE(model.InputHexDigit(u'a'));
    EXPECT_EQ(model.Data()[7], 0xA2);
    ExpectCaret(7, false);
    EXPECT_EQ(host.changes, 1);
    model.Character(u'5');
    EXPECT_EQ(model.Data()[7], 0xA5);
    ExpectCaret(8, true);
    EXPECT_EQ(host.changes, 2);
    EXPECT_EQ(bytes[7], 0x12) << "the caller's bytes are not the view's";

    // On the low nibble of the last byte the byte changes and the caret stays.
    model.SetCaret(255, false);
    model.Character(u'F');
    EXPECT_EQ(model.Data()[255], 0xFF);
    ExpectCaret(255, false);
}

TEST_F(HexEditBaseTest, RefusedCharactersChangeNothing) {
    struct Case {
        bool readOnly;
        char16_t ch;
    };
    // The characters sit at the borders of what is accepted: '/' and ':' are the neighbours of '0'
    // and '9', and 'g' and 'G' follow the last hex letters. 0x100 + 'a' would pass for 'a' if the
    // character were cut to eight bits before the check.
    const Case cases[] = {
        {true, u'a'}, {false, 8}, {false, static_cast<char16_t>(0x100 + u'a')}, {false, u'g'}, {false, u'G'},
        {false, u' '}, {false, u'/'}, {false, u':'},
    };
    for (const auto& [readOnly, ch] : cases) {
        Load(16);
        model.SetReadOnly(readOnly, false);
        model.SetCaret(3, true);
        model.Character(ch);
        EXPECT_EQ(model.Data()[3], 3) << static_cast<int>(ch);
        ExpectCaret(3, true);
        EXPECT_EQ(host.changes, 0) << static_cast<int>(ch);
    }
    // A caret put off the buffer by hand has no byte to type into.
    model.SetReadOnly(false, false);
    // SetCaret takes an address past the end as it stands, unlike MoveCaret, so InputHexDigit has
    // to check the caret against the length itself.
    model.SetCaret(16, true);
    EXPECT_FALSE(model.InputHexDigit(u'a'));
}

TEST_F(HexEditBaseTest, CaretScrollsOnlyPastTheFirstByteBelowTheFullRows) {
    // Rows 0 to 9 fill the text area. Byte 160 is the first of row 10 and leaves the top row
    // alone; byte 161, in the same row, scrolls by one row.
    for (const auto& [address, topRow] : {std::pair{160U, 0U}, std::pair{161U, 1U}}) {
        Load(4096);
        model.MoveCaret(address, true);
        EXPECT_EQ(model.TopRow(), topRow) << address;
    }
}

TEST_F(HexEditBaseTest, CaretScrollsSidewaysIntoView) {
    Load(4096, 200);
    // The hex column is 47 cells or 470 pixels wide, of which 200 show, so 270 are left to scroll.
    ASSERT_EQ(model.Layout().maxHOffset, 270U);
    model.KeyDown(EKey::End);
    EXPECT_EQ(model.HOffset(), 270U);
    model.KeyDown(EKey::Home);
    EXPECT_EQ(model.HOffset(), 0U);
    // Byte 10's digits end at 325, 120 pixels past the text area, which itself starts 5 pixels in.
    model.MoveCaret(10, true);
    EXPECT_EQ(model.HOffset(), 125U);
}

TEST_F(HexEditBaseTest, ShiftExtendsTheSelectionFromTheClickedByte) {
    Load(256);
    model.ButtonDown(PointOf(5, true), 4, 4);
    model.ButtonUp();
    host.shift = true;
    model.KeyDown(EKey::Right);
    // The first step goes from the high to the low nibble of byte 5. The caret is still on the
    // anchor's byte, so one byte is selected.
    ExpectSelection(5, 5);
    ExpectCaret(5, false);
    model.KeyDown(EKey::Right);
    ExpectSelection(5, 6);
    ExpectCaret(6, true);
    model.KeyDown(EKey::Home);
    // The anchor stays at 5 while the caret goes to 0, so the anchor is now the upper end.
    ExpectSelection(0, 5);
    host.shift = false;
    // A cursor key without Shift drops the anchor along with the selection, so a later Shift
    // extension starts from wherever the caret is then.
    model.KeyDown(EKey::Right);
    ExpectSelection(NO_POSITION, NO_POSITION);
    EXPECT_EQ(model.DragAnchor(), NO_POSITION);
}

// Shift+click grows the selection from its anchor (where a selection started, or the caret before the
// click) to the clicked byte, as Shift with a cursor key does; a drag after it goes on from the same
// anchor; a plain click starts afresh.
TEST_F(HexEditBaseTest, ShiftClickExtendsTheSelectionFromTheAnchor) {
    // ShiftPress is a Shift+click without the release, so that a DragTo can follow it while the
    // button is down.
    enum class EInput { Click, ShiftClick, ShiftClickAscii, ShiftPress, DragTo, Down, ShiftDown };
    struct SInput {
        EInput input;
        std::uint32_t address = 0;
        bool high = true;
    };
    struct Case {
        const char* what;
        std::vector<SInput> inputs;
        std::uint32_t selBegin;
        std::uint32_t selEnd;
        std::uint32_t caret;
        bool high;
    };
    // The anchor decides each result. A plain Down moves the caret from 5 to 21 and forgets the
    // click, so the Shift+click selects from 21. After Shift+Down the anchor is still 5, so a
    // Shift+click on 2 selects 2 to 5 and not 2 to 21. The second of two Shift+clicks measures
    // from 20 again, not from where the first one ended.
    const Case cases[] = {
        {"after a caret move", {{EInput::Click, 5}, {EInput::Down}, {EInput::ShiftClick, 40}}, 21, 40, 40, true},
        {"backwards", {{EInput::Click, 40}, {EInput::ShiftClick, 10, false}}, 10, 40, 10, false},
        {"again, from the same anchor", {{EInput::Click, 20}, {EInput::ShiftClick, 40}, {EInput::ShiftClick, 10}},
         10, 20, 10, true},
        {"after Shift with a cursor key", {{EInput::Click, 5}, {EInput::ShiftDown}, {EInput::ShiftClick, 2}}, 2, 5, 2,
         true},
        // Right of the hex column the hit test gives the row's last byte.
        {"on the ASCII column", {{EInput::Click, 3}, {EInput::ShiftClickAscii, 35}}, 3, 47, 47, false},
        {"then a drag", {{EInput::Click, 5}, {EInput::ShiftPress, 40}, {EInput::DragTo, 70}}, 5, 70, 70, true},
        {"a plain click after it", {{EInput::Click, 5}, {EInput::ShiftClick, 40}, {EInput::Click, 60}}, NO_POSITION,
         NO_POSITION, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The text area is made wide enough for both columns and the gap between them, so nothing
        // scrolls sideways and the points on the ASCII column stay inside it.
        model.SetShowAscii(true, false);
        Load(256, (47 + 16) * CW + COLUMN_GAP);
        for (const auto& [input, address, high] : c.inputs) {
            // Set afresh for each input, because the view asks the host for Shift at the moment of
            // the event. A drag runs without it: the press has already fixed the anchor.
            host.shift = input != EInput::Click && input != EInput::Down && input != EInput::DragTo;
            CPoint p = PointOf(address, high);
            if (input == EInput::ShiftClickAscii) {
                const CHexLayout& layout = model.Layout();
                // Only x is replaced; y still names the row of the address. Byte 35 is the fourth
                // of its row, so the point lies 3 * 10 + 2 pixels into the ASCII column, the 2
                // putting it inside the cell and off its edge.
                p.x = layout.textRect.left + layout.asciiX + static_cast<int>(address % 16) * CW + 2;
            }
            switch (input) {
            case EInput::Down:
            case EInput::ShiftDown: model.KeyDown(EKey::Down); break;
            case EInput::DragTo: model.PointerMove(p, true); break;
            default:
                model.ButtonDown(p, 4, 4);
                if (input != EInput::ShiftPress) model.ButtonUp();
            }
        }
        host.shift = false;
        ExpectSelection(c.selBegin, c.selEnd);
        ExpectCaret(c.caret, c.high);
    }
}

TEST_F(HexEditBaseTest, CopyBlocksCutTheTextWhereTheRowsAreCut) {
    Load(256);
    EXPECT_FALSE(model.CopyBlocks());
    // 0x0E to 0x21 is 20 bytes, which touch three rows.
    model.SetSelection(0x0E, 0x21, false, false);
    const auto three = model.CopyBlocks();
    ASSERT_TRUE(three);
    // More than 17 bytes are laid out as in the view: the 14 bytes missing from the first row
    // become 14 * 3 = 42 spaces, and the lines break where the view's rows do.
    EXPECT_EQ(three->text, std::string(42, ' ') + "0E 0F\n10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\n20 21\n");
    const std::vector<std::uint8_t> binary = BinaryBlock(std::span(bytes).subspan(0x0E, 20));
    EXPECT_EQ(three->binary, binary);
    // A count of four bytes, lowest byte first, comes before the 20 data bytes.
    EXPECT_EQ(binary.size(), 24U);
    EXPECT_EQ(binary[0], 20);

    // Seventeen bytes: one more than a row, not more than a row and one, so no indentation.
    model.SetSelection(0x0E, 0x1E, false, false);
    // Without indentation the lines are counted from the first selected byte: 16 bytes from 0E to
    // 1D, then 1E alone.
    EXPECT_EQ(model.CopyBlocks()->text, "0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D\n1E\n");
}

TEST_F(HexEditBaseTest, PasteWritesWhatFitsAndSelectsIt) {
    Load(256);
    const std::vector<std::uint8_t> ten(10, 0xEE);
    model.SetCaret(252, true);
    // Ten bytes are offered at 252 and four places are left. The paste takes four, reports success
    // and tells the owner once.
    EXPECT_TRUE(model.PasteBlock(BinaryBlock(ten)));
    EXPECT_EQ(model.Data()[251], 251);
    for (std::uint32_t i = 252; i < 256; ++i) EXPECT_EQ(model.Data()[i], 0xEE) << i;
    ExpectSelection(252, 255);
    ExpectCaret(255, false);
    EXPECT_EQ(host.changes, 1);

    // Over a selection, from its first byte.
    model.SetSelection(20, 30, false, false);
    // Moving the caret by SetCaret leaves the selection alone, so the two disagree here. The
    // selection wins: byte 2 keeps its value.
    model.SetCaret(2, true);
    model.PasteBlock(BinaryBlock(std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(model.Data()[20], 1);
    EXPECT_EQ(model.Data()[2], 2);
    // Two bytes pasted over eleven selected ones write just those two, and the selection shrinks
    // to them. Nothing is removed or moved up, since the length is fixed.
    ExpectSelection(20, 21);
}

TEST_F(HexEditBaseTest, PasteTakesOnlyTheBytesReallyInTheBlock) {
    struct Case {
        std::vector<std::uint8_t> block;
        std::uint32_t written;
    };
    // The number of bytes written is the smaller of the count in the first four bytes and the
    // bytes that follow it. When that is 0, the paste reports failure and the owner hears nothing.
    const Case cases[] = {
        {{10, 0, 0, 0, 0xEE, 0xEE, 0xEE}, 3},  // says ten, holds three
        {{2, 0, 0, 0, 0xEE, 0xEE, 0xEE}, 2},   // says two, holds three
        {{0, 0, 0, 0, 0xEE}, 0},
        {{1, 0, 0}, 0},                         // too short for the count
        {{}, 0},
    };
    for (const auto& [block, written] : cases) {
        // The 64 loaded bytes run from 0 to 63, so any 0xEE found afterwards came from the paste.
        Load(64);
        model.SetCaret(8, true);
        EXPECT_EQ(model.PasteBlock(block), written > 0);
        const auto changed = static_cast<std::uint32_t>(
            std::count_if(model.Data().begin(), model.Data().end(), [](std::uint8_t b) { return b == 0xEE; }));
        EXPECT_EQ(changed, written) << block.size() << " bytes";
        EXPECT_EQ(host.changes, written > 0 ? 1 : 0);
        host.changes = 0;
    }
}

TEST_F(HexEditBaseTest, ReadOnlyRefusesPaste) {
    Load(64);
    model.SetReadOnly(true, false);
    EXPECT_FALSE(model.PasteBlock(BinaryBlock(std::vector<std::uint8_t>{0xEE})));
    EXPECT_EQ(model.Data()[0], 0);
    EXPECT_EQ(host.changes, 0);
}

// Fill writes the selection, or everything without one, and leaves the caret and the selection; the owner
// learns what changed and where the caret and the selection stood, for its undo history.
TEST_F(HexEditBaseTest, FillWritesTheSelectionOrEverything) {
    struct Case {
        std::uint32_t selBegin;
        std::uint32_t selEnd;
        std::uint32_t first;
        std::uint32_t last;
    };
    // The last byte is included, so 5 to 5 fills one byte. Without a selection, all 64 are filled.
    const Case cases[] = {{10, 20, 10, 20}, {5, 5, 5, 5}, {NO_POSITION, NO_POSITION, 0, 63}};
    for (const Case& c : cases) {
        Load(64);
        model.SetSelection(c.selBegin, c.selEnd, false, false);
        // The low nibble, and byte 7 when nothing is selected, put the caret where a fill that
        // reset it would be noticed.
        model.SetCaret(c.selBegin == NO_POSITION ? 7 : c.selBegin, false);
        host.changes = 0;
        EXPECT_TRUE(model.Fill(0xEE));
        for (std::uint32_t i = 0; i < 64; ++i)
            EXPECT_EQ(model.Data()[i], i >= c.first && i <= c.last ? 0xEE : i) << c.selBegin << " at " << i;
        ExpectSelection(c.selBegin, c.selEnd);
        EXPECT_EQ(host.changes, 1);
        EXPECT_EQ(model.LastEdit().kind, EViewEdit::Filled);
        EXPECT_EQ(model.LastEdit().before.selBegin, c.selBegin);
        // A fill does not move the caret, so the place recorded before it equals the present one.
        EXPECT_EQ(model.LastEdit().before.caret, model.CaretAddress());
    }

    // Goes on from the last case: the whole buffer holds 0xEE and one change has been counted. A
    // refused fill must leave both as they are.
    model.SetReadOnly(true, false);
    EXPECT_FALSE(model.Fill(0x11));
    EXPECT_EQ(model.Data()[0], 0xEE);
    EXPECT_EQ(host.changes, 1);

    // A typed digit tells where the caret stood before it moved on.
    model.SetReadOnly(false, false);
    model.SetCaret(3, false);
    model.InputHexDigit(u'a');
    EXPECT_EQ(model.LastEdit().kind, EViewEdit::Typed);
    // Typing on the low nibble of byte 3 moves the caret on to byte 4, so the recorded place has
    // to be taken before the move.
    EXPECT_EQ(model.LastEdit().before.caret, 3U);
    EXPECT_FALSE(model.LastEdit().before.highNibble);
}

// Undo puts the caret and the selection back where the change was, cut to the buffer.
TEST_F(HexEditBaseTest, APlaceShownIsCutToTheBufferAndScrolledIntoView) {
    Load(4096);
    model.ShowPlace({0x800, false, 0x7F0, 0x80F});
    ExpectCaret(0x800, false);
    ExpectSelection(0x7F0, 0x80F);
    // Byte 0x800 is in row 128. This check and the next hold for any top row that leaves row 128
    // among the full rows, without fixing which one it is.
    EXPECT_LE(model.TopRow(), 0x800U / 16);
    EXPECT_GT(model.TopRow() + model.Layout().fullRows, 0x800U / 16);

    // All three addresses lie past the 4096 bytes, so each is cut to 4095. The nibble stays as
    // given, unlike in MoveCaret, which forces the low one at the end.
    model.ShowPlace({0x5000, true, 0x4000, 0x6000});
    ExpectCaret(4095, true);
    ExpectSelection(4095, 4095);
    // A place given without a selection has none, so showing it clears the one on the screen.
    model.ShowPlace({12, true});
    ExpectSelection(NO_POSITION, NO_POSITION);
}

TEST_F(HexEditBaseTest, WheelScrollsWholeNotches) {
    // A notch of 120 moves one row, and a positive delta moves towards the start. Part of a notch
    // is dropped in both directions, so 60 and -119 move nothing, and 2400 would go 20 rows up
    // from row 10 but stops at 0.
    const std::pair<int, std::uint32_t> cases[] = {{240, 8}, {-120, 11}, {60, 10}, {-119, 10}, {-360, 13}, {2400, 0}};
    for (const auto& [delta, topRow] : cases) {
        Load(4096);
        model.SetTopRow(10, false);
        model.Wheel(delta);
        EXPECT_EQ(model.TopRow(), topRow) << delta;
    }
}

TEST_F(HexEditBaseTest, AutoScrollDelayFollowsTheDistanceFromTheTextArea) {
    struct Case {
        int distance;  // d: the pixels from the edge row of the text area, counted from 1 at the edge
        bool below;
        std::uint16_t delay;
    };
    // The delays follow 7 - distance / 5 in whole numbers, but not below 1: 4 gives 7, 5 gives 6,
    // 29 gives 2, 30 gives 1, and so does 100.
    const Case cases[] = {{2, true, 7}, {4, true, 7}, {5, true, 6}, {29, true, 2}, {30, true, 1}, {100, true, 1},
                          {4, false, 7}, {40, false, 1}};
    for (const auto& [distance, below, delay] : cases) {
        Load(4096);
        // Row 50 leaves room to scroll both ways, and byte 900, in row 56, is in view for the
        // press.
        model.SetTopRow(50, false);
        const CRect& text = model.Layout().textRect;
        model.ButtonDown(PointOf(900, true), 4, 4);
        // Distance 1 is text.bottom, the first pixel row outside, when below, but text.top, still
        // inside, when above. That is why the two formulas are mirror images around different
        // edges.
        model.PointerMove({100, below ? text.bottom + distance - 1 : text.top - distance + 1}, true);
        EXPECT_TRUE(host.timerRunning);
        EXPECT_EQ(model.ScrollStep(), below ? 1 : -1);
        EXPECT_EQ(model.ScrollDelay(), delay) << distance << (below ? " below" : " above");
        model.ButtonUp();
        EXPECT_FALSE(host.timerRunning);
        EXPECT_FALSE(host.captured);
    }
}

TEST_F(HexEditBaseTest, DragBelowTheTextAreaScrollsEverySecondTickAndExtendsTheSelection) {
    Load(4096);
    const CRect& text = model.Layout().textRect;
    model.ButtonDown(PointOf(5, true), 4, 4);
    EXPECT_TRUE(host.captured);
    model.PointerMove({100, text.bottom + 39}, true);  // 40 pixels below
    ASSERT_TRUE(model.AutoScrollActive());
    for (int tick = 1; tick <= 10; ++tick) {
        model.AutoScrollTick();
        // At 40 pixels the delay is 1, so one tick is waited out between two scrolls: ten ticks
        // make five rows.
        EXPECT_EQ(model.TopRow(), static_cast<std::uint32_t>(tick / 2)) << "tick " << tick;
    }
    // The pointer stood still below the last row; the selection reaches into the row below it.
    EXPECT_EQ(model.SelBegin(), 5U);
    // The top row is 5 and the pointer is in the row after the ten full ones, row 15. Its x of 100
    // is 95 pixels into the text, and 95 / 30 gives byte 3 of that row, so the end is 243.
    EXPECT_EQ(model.SelEnd(), (5U + 10U) * 16U + 3U);
    // Back inside: the scrolling stops.
    model.PointerMove(PointOf(5 * 16 + 2, true), true);
    EXPECT_FALSE(model.AutoScrollActive());
    EXPECT_FALSE(host.timerRunning);
    // A tick that arrives after the scrolling has stopped must not move the view.
    model.AutoScrollTick();
    EXPECT_EQ(model.TopRow(), 5U);
    // The anchor is an address, not a point, so it still holds at 5 although its row has scrolled
    // out of view.
    ExpectSelection(5, 82);
}

TEST_F(HexEditBaseTest, BesideTheTextAreaTheAutoScrollNeitherStartsNorStops) {
    Load(4096);
    const CRect& text = model.Layout().textRect;
    model.ButtonDown(PointOf(5, true), 4, 4);
    model.PointerMove({text.right + 3, text.top + 30}, true);
    EXPECT_FALSE(model.AutoScrollActive());
    model.PointerMove({100, text.bottom + 5}, true);
    // Leaving sideways at the height of the text keeps a running scroll going; above, the same
    // point did not start one.
    model.PointerMove({text.right + 3, text.top + 30}, true);
    EXPECT_TRUE(model.AutoScrollActive());
}

TEST_F(HexEditBaseTest, PressSelectsNothingUntilThePointerLeavesTheThreshold) {
    Load(256);
    const CPoint p = PointOf(5, true);
    model.SetSelection(40, 50, false, false);
    // A threshold of 10 by 10 is centred on the press: it reaches 5 pixels to the left and up,
    // those included, and 4 to the right and down. So 4 right and 5 up is still inside, and 5
    // right is out.
    model.ButtonDown(p, 10, 10);
    ExpectSelection(NO_POSITION, NO_POSITION);
    EXPECT_EQ(host.invalidations, 0) << "the old selection goes at the release";
    model.PointerMove({p.x + 4, p.y - 5}, true);
    ExpectSelection(NO_POSITION, NO_POSITION);
    model.PointerMove({p.x + 5, p.y}, true);
    ExpectSelection(5, 5);
    // Once out, back near the press point still drags.
    model.PointerMove({p.x + 35, p.y}, true);
    ExpectSelection(5, 6);
    model.PointerMove(p, true);
    ExpectSelection(5, 5);
    EXPECT_EQ(model.DragEnd(), 5U);
}

TEST_F(HexEditBaseTest, DoubleClickSelectsTheByteUnderThePointer) {
    Load(256);
    model.ButtonDown(PointOf(33, false), 4, 4);
    model.ButtonUp();
    model.DoubleClick(PointOf(33, false));
    ExpectSelection(33, 33);
    ExpectCaret(33, false);
    // The anchor is set too, so a Shift extension after a double click grows from this byte.
    EXPECT_EQ(model.DragAnchor(), 33U);
}

TEST_F(HexEditBaseTest, ContextMenuKeepsOnlyASelectionItWasAskedInside) {
    Load(256);
    model.SetSelection(10, 20, false, false);
    model.SetCaret(3, false);
    model.ContextMenuAt(PointOf(15, false));
    ExpectSelection(10, 20);
    ExpectCaret(3, false);
    model.ContextMenuAt(PointOf(40, false));
    ExpectSelection(NO_POSITION, NO_POSITION);
    // The point was on the low digit, but the caret goes to the high nibble of the byte.
    ExpectCaret(40, true);
}

TEST_F(HexEditBaseTest, ScrollBarRequests) {
    struct Case {
        bool vertical;
        EScrollRequest request;
        std::int64_t track;
        std::uint32_t expected;
    };
    // 4096 bytes in a 300 pixel wide text area: 246 rows and 170 pixels to scroll; from row 20, pixel 50.
    const Case cases[] = {
        {true, EScrollRequest::LineForward, 0, 21},  {true, EScrollRequest::LineBack, 0, 19},
        {true, EScrollRequest::PageForward, 0, 30},  {true, EScrollRequest::PageBack, 0, 10},
        {true, EScrollRequest::Track, 77, 77},       {true, EScrollRequest::Track, 99999, 246},
        {true, EScrollRequest::Other, 77, 20},       {false, EScrollRequest::LineForward, 0, 60},
        {false, EScrollRequest::LineBack, 0, 40},    {false, EScrollRequest::PageForward, 0, 170},
        {false, EScrollRequest::PageBack, 0, 0},     {false, EScrollRequest::Track, 33, 33},
        {false, EScrollRequest::Other, 33, 50},
    };
    for (const auto& c : cases) {
        Load(4096, 300);
        model.SetTopRow(20, false);
        model.SetHorizontalOffset(50, false);
        if (c.vertical) {
            model.VerticalScroll(c.request, c.track);
            EXPECT_EQ(model.TopRow(), c.expected) << static_cast<int>(c.request);
            EXPECT_EQ(host.vertical.position, c.expected);
        } else {
            model.HorizontalScroll(c.request, c.track);
            EXPECT_EQ(model.HOffset(), c.expected) << static_cast<int>(c.request);
            EXPECT_EQ(host.horizontal.position, c.expected);
        }
    }
}

TEST_F(HexEditBaseTest, ScrollBarsFollowTheLayoutWhenThePostIsServed) {
    Load(4096, 300);
    // A new layout only posts a request to the host; the bars are set when UpdateScrollBars runs.
    EXPECT_GT(host.scrollBarPosts, 0);
    model.SetTopRow(7, false);
    model.UpdateScrollBars();
    // The fields are whether the bar is shown, the highest position, the page and the position.
    EXPECT_EQ(host.vertical, (SScrollBar{true, 246, 10, 7}));
    EXPECT_EQ(host.horizontal, (SScrollBar{true, 170, 300, 0}));
    model.SetData(bytes.data(), 16, false);
    model.UpdateScrollBars();
    // Sixteen bytes are a single row, which fits, so there is nothing to scroll.
    EXPECT_FALSE(host.vertical.shown);
}

TEST_F(HexEditBaseTest, CaretBlockShowsOnlyWithTheFocus) {
    Load(256);
    model.SetCaret(17, false);
    EXPECT_EQ(host.caret, model.Layout().CaretBlock(17, false, 0, 0));
    EXPECT_TRUE(model.CaretCreated());
    model.FocusLost();
    EXPECT_FALSE(host.caret);
    host.focus = false;
    // Without the focus the caret still moves but no block is placed. FocusGained then has to
    // place it at the new address, not at the old 17.
    model.SetCaret(18, true);
    EXPECT_FALSE(host.caret);
    host.focus = true;
    model.FocusGained();
    EXPECT_EQ(host.caret, model.Layout().CaretBlock(18, true, 0, 0));
    // Scrolled out of view, the caret goes.
    model.SetTopRow(5, false);
    EXPECT_FALSE(host.caret);
}

TEST_F(HexEditBaseTest, SettingsLayTheViewOutAgain) {
    Load(256, 1000);
    model.SetCaret(20, true);
    model.SetShowAddress(true, true);
    // Eight address digits of one cell each and a gap of 5 pixels come before the hex column. The
    // caret block has to move along with it.
    EXPECT_EQ(model.Layout().hexX, 8 * CW + 5);
    EXPECT_EQ(host.caret, model.Layout().CaretBlock(20, true, 0, 0));
    model.SetAddressDigits(4, false);
    EXPECT_EQ(model.Layout().hexX, 4 * CW + 5);
    model.SetBytesPerRow(8, false, false);
    EXPECT_EQ(model.Layout().bytesPerRow, 8U);
    // Without the automatic fit, a row of 0 bytes is raised to 1.
    model.SetBytesPerRow(0, false, false);
    EXPECT_EQ(model.Layout().bytesPerRow, 1U);
    model.SetShowAscii(true, false);
    EXPECT_EQ(model.Layout().asciiWidth, CW);
    // Of the calls so far, SetShowAddress alone was told to repaint.
    EXPECT_EQ(host.invalidations, 1);
    // Settings as they are: nothing to lay out or repaint.
    model.SetBytesPerRow(0, false, true);
    model.SetShowAscii(true, true);
    EXPECT_EQ(host.invalidations, 1);
}

}  // namespace
}  // namespace hexedit
