// Find, Find Next and Find Previous on the hex view's model: what gets selected, where the caret and the
// view go, and what the user is told.

// Project
#include "hexedit/hex_edit_base.h"
#include "hexedit/hex_finder.h"
#include "meter/hexedit/recording_host.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <cstdint>
#include <string>
#include <vector>

namespace hexedit {
namespace {

constexpr int CW = 10;
constexpr int CH = 20;
// At 16 bytes a row this makes 256 rows, 0x00 to 0xFF.
constexpr std::uint32_t LENGTH = 4096;

// Gives each test a fresh model, host and finder over the same buffer. The finder receives the
// model on each call and keeps the pattern itself, so tests can move the caret or swap the data
// between searches.
class HexFinderTest : public ::testing::Test {
protected:
    // 4096 zero bytes with "OK" at 0x010, 0x800 and 0xFF0; 16 bytes a row, ten full rows.
    void SetUp() override {
        model.SetCellSize(CW, CH);
        model.Resize(47 * CW + 2 * TEXT_INSET, 10 * CH + 2 * TEXT_INSET);
        std::vector<std::uint8_t> bytes(LENGTH);
        // Each match takes two bytes, so an address added to MATCHES must be at most LENGTH - 2.
        for (const std::uint32_t at : MATCHES) {
            bytes[at] = 'O';
            bytes[at + 1] = 'K';
        }
        model.SetData(bytes.data(), LENGTH, false);
    }

    // Fits two-byte matches only, as the selection's end is inclusive: a match at 0x800 selects
    // 0x800 to 0x801, with the caret on its first byte.
    void ExpectFound(std::uint32_t at) const {
        EXPECT_EQ(model.SelBegin(), at);
        EXPECT_EQ(model.SelEnd(), at + 1);
        EXPECT_EQ(model.CaretAddress(), at);
        EXPECT_TRUE(model.CaretHighNibble());
        // Both bytes must lie in the ten full rows. With top row 119 these cover 1904 to 2063, so
        // a match at 2048 and 2049 passes.
        const std::uint32_t firstShown = model.TopRow() * 16;
        EXPECT_TRUE(at >= firstShown && at + 1 < firstShown + 10 * 16) << "row " << model.TopRow();
    }

    static constexpr std::uint32_t MATCHES[] = {0x010, 0x800, 0xFF0};
    hexedit_test::CRecordingHost host;
    // The model is built from host and sees later changes to it, such as the shift flag, so host
    // must be declared first.
    CHexEditBase model{host};
    CHexFinder finder;
};

TEST_F(HexFinderTest, NextAndPreviousStepThroughTheMatchesAndWrap) {
    EXPECT_EQ(finder.FindNext(model).notice, "") << "nothing to find again yet";
    EXPECT_FALSE(finder.HasPattern());

    SFindOutcome outcome = finder.Find(model, {'O', 'K'}, ESearchKind::Text);
    EXPECT_TRUE(outcome.found);
    EXPECT_EQ(outcome.notice, "");
    ExpectFound(0x010);

    struct Step {
        bool next;
        std::uint32_t at;
        std::string_view notice;
    };
    // The order matters, as each search starts from the match before it. Going forward from 0xFF0
    // wraps to 0x010, and going back from there wraps to 0xFF0 again.
    const Step steps[] = {
        {true, 0x800, ""}, {true, 0xFF0, ""}, {true, 0x010, WRAPPED_TO_START},
        {false, 0xFF0, WRAPPED_TO_END}, {false, 0x800, ""}, {false, 0x010, ""},
    };
    for (const Step& step : steps) {
        outcome = step.next ? finder.FindNext(model) : finder.FindPrevious(model);
        EXPECT_TRUE(outcome.found);
        EXPECT_EQ(outcome.notice, step.notice) << std::hex << step.at;
        ExpectFound(step.at);
    }
}

// The search starts where the user left the caret, not where the last match was.
TEST_F(HexFinderTest, SearchStartsAtTheCaret) {
    (void)finder.Find(model, {'O', 'K'}, ESearchKind::Text);
    // The last match was 0x010, so a search continuing from it would stop at 0x800. Starting at
    // 0x900 gives 0xFF0 instead.
    model.GoToAddress(0x900);
    EXPECT_FALSE(model.HasSelection());
    EXPECT_TRUE(finder.FindNext(model).found);
    ExpectFound(0xFF0);
    model.GoToAddress(0x900);
    EXPECT_TRUE(finder.FindPrevious(model).found);
    ExpectFound(0x800);
    // A new Find counts a match under the caret.
    model.GoToAddress(0x800);
    // The empty notice shows that the match at the caret was taken directly, without going round
    // the buffer.
    EXPECT_EQ(finder.Find(model, {'O', 'K'}, ESearchKind::Text).notice, "");
    ExpectFound(0x800);
}

TEST_F(HexFinderTest, OneMatchIsFoundAgainAfterGoingRound) {
    std::vector<std::uint8_t> bytes(LENGTH);
    bytes[0x800] = 0xEE;
    model.SetData(bytes.data(), LENGTH, false);
    EXPECT_TRUE(finder.Find(model, {0xEE}, ESearchKind::HexBytes).found);
    for (const bool next : {true, false}) {
        // Scrolls the match out of view first; otherwise the top row check below could pass
        // without any scrolling.
        model.SetTopRow(0, false);
        EXPECT_EQ(next ? finder.FindNext(model).notice : finder.FindPrevious(model).notice,
                  next ? WRAPPED_TO_START : WRAPPED_TO_END);
        EXPECT_EQ(model.SelBegin(), 0x800U);
        EXPECT_EQ(model.SelEnd(), 0x800U);
        // Address 0x800 is in row 128. Ten full rows starting at 119 end with 128, so the match
        // sits on the last one.
        EXPECT_EQ(model.TopRow(), 0x80U - 9) << "the match comes back into view";
    }
}

TEST_F(HexFinderTest, NoMatchLeavesEverythingAsItWas) {
    model.SetSelection(5, 9, false, false);
    // The low nibble is chosen because a successful search leaves the caret on the high one, so an
    // unwanted caret move would show.
    model.SetCaret(7, false);
    model.SetTopRow(20, false);
    const SFindOutcome outcome = finder.Find(model, {'O', 'K', '!'}, ESearchKind::Text);
    EXPECT_FALSE(outcome.found);
    EXPECT_EQ(outcome.notice, "Not found: \"OK!\"");
    // A pattern that was not found is still kept, so Find Previous repeats it and gives the same
    // notice.
    EXPECT_EQ(finder.FindPrevious(model).notice, "Not found: \"OK!\"");
    // These are the same three bytes as "OK!"; the search kind decides whether the notice shows
    // quoted text or hex pairs.
    EXPECT_EQ(finder.Find(model, {0x4F, 0x4B, 0x21}, ESearchKind::HexBytes).notice, "Not found: 4F 4B 21");
    EXPECT_EQ(model.SelBegin(), 5U);
    EXPECT_EQ(model.SelEnd(), 9U);
    EXPECT_EQ(model.CaretAddress(), 7U);
    EXPECT_FALSE(model.CaretHighNibble());
    EXPECT_EQ(model.TopRow(), 20U);
}

TEST_F(HexFinderTest, GoToPutsTheCaretOnTheByteInView) {
    model.SetSelection(5, 9, false, false);
    model.GoToAddress(0xABC);
    EXPECT_EQ(model.CaretAddress(), 0xABCU);
    EXPECT_TRUE(model.CaretHighNibble());
    EXPECT_FALSE(model.HasSelection());
    EXPECT_EQ(model.TopRow(), 0xAB - 9U) << "its row on the last full row";
    // LENGTH is one past the last valid address, 0xFFF, so this tests the exact boundary.
    model.GoToAddress(LENGTH);
    EXPECT_EQ(model.CaretAddress(), 0xABCU) << "past the end: nowhere";
    host.shift = true;
    model.KeyDown(EKey::Right);
    model.KeyDown(EKey::Right);
    // Two presses select two bytes, the end being inclusive. The old selection of 5 to 9 plays no
    // part in where this one starts.
    EXPECT_EQ(model.SelBegin(), 0xABCU) << "Shift selects from where Go To went";
    EXPECT_EQ(model.SelEnd(), 0xABDU);
}

}  // namespace
}  // namespace hexedit
