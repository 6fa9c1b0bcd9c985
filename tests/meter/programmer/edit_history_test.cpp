// The chip image's undo history: one step per typed byte, paste, fill, LOAD or READ, redo dropped by a new
// change, memory bounded, and the steps cut to another chip's size.

// Project
#include "programmer/chip_image.h"
#include "programmer/edit_history.h"

// Test framework
#include <gtest/gtest.h>

// Standard
#include <cstdint>
#include <optional>
#include <vector>

namespace programmer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The history with the image it keeps, changed as the view changes it.
struct SImage {
    explicit SImage(std::size_t size, std::size_t byteLimit = CEditHistory::DEFAULT_BYTE_LIMIT)
        : bytes(size, 0), history(byteLimit) {}

    // A hex digit typed into the high or low half of the byte at `address`.
    void Type(std::size_t address, bool high, std::uint8_t digit) {
        Bytes after = bytes;
        after[address] = high ? static_cast<std::uint8_t>((after[address] & 0x0F) | digit << 4)
                              : static_cast<std::uint8_t>((after[address] & 0xF0) | digit);
        const SEditPlace before{address, high};
        const SEditPlace next = high ? SEditPlace{address, false} : SEditPlace{address + 1, true};
        Change(after, {EEditKind::Typed, before, next});
    }
    void Fill(std::size_t first, std::size_t count, std::uint8_t value) {
        Bytes after = bytes;
        std::fill_n(after.begin() + static_cast<std::ptrdiff_t>(first), count, value);
        const SEditPlace selected{first, true, true, first, first + count - 1};
        Change(after, {EEditKind::Filled, selected, selected});
    }
    void Change(const Bytes& after, const SEditNote& note) {
        history.Record(bytes, after, note);
        bytes = after;
    }
    std::optional<SEditPlace> Undo() { return history.Undo(bytes); }
    std::optional<SEditPlace> Redo() { return history.Redo(bytes); }

    Bytes bytes;
    CEditHistory history;
};

struct SDigit {
    std::size_t address;
    bool high;
    std::uint8_t digit;
};

// Both digits of a byte are one step, however the caret reached them; another byte, or the same byte once
// its low digit is in, begins a step of its own.
TEST(EditHistory, TheDigitsOfOneTypedByteAreOneStep) {
    struct Case {
        const char* what;
        std::vector<SDigit> typed;
        std::size_t steps;
        Bytes afterOneUndo;
        SEditPlace caretAfterOneUndo;
    };
    const Case cases[] = {
        {"a5 over byte 0", {{0, true, 0xA}, {0, false, 0x5}}, 1, {0, 0, 0}, {0, true}},
        {"a5 3c", {{0, true, 0xA}, {0, false, 0x5}, {1, true, 0x3}, {1, false, 0xC}}, 2, {0xA5, 0, 0}, {1, true}},
        {"a, then b into the next byte", {{0, true, 0xA}, {1, true, 0xB}}, 2, {0xA0, 0, 0}, {1, true}},
        {"a, back, b, then 5", {{0, true, 0xA}, {0, true, 0xB}, {0, false, 0x5}}, 1, {0, 0, 0}, {0, true}},
        {"a5 and then 6 over its low digit", {{0, true, 0xA}, {0, false, 0x5}, {0, false, 0x6}}, 2, {0xA5, 0, 0},
         {0, false}},
        {"the low digit alone", {{2, false, 0x7}}, 1, {0, 0, 0}, {2, false}},
    };
    for (const Case& c : cases) {
        SImage image(3);
        for (const SDigit& d : c.typed) image.Type(d.address, d.high, d.digit);
        const Bytes typed = image.bytes;
        EXPECT_EQ(image.history.UndoSteps(), c.steps) << c.what;
        EXPECT_EQ(image.Undo(), c.caretAfterOneUndo) << c.what;
        EXPECT_EQ(image.bytes, c.afterOneUndo) << c.what;
        image.Redo();
        EXPECT_EQ(image.bytes, typed) << c.what;
    }
}

TEST(EditHistory, UndoAndRedoGoBothWaysAndANewChangeDropsTheRedo) {
    SImage image(8);
    image.Fill(0, 4, 0x11);
    image.Fill(2, 4, 0x22);
    image.Fill(4, 4, 0x33);
    const SEditPlace second{2, true, true, 2, 5};
    EXPECT_EQ(image.Undo(), (SEditPlace{4, true, true, 4, 7}));
    EXPECT_EQ(image.Undo(), second);
    EXPECT_EQ(image.bytes, (Bytes{0x11, 0x11, 0x11, 0x11, 0, 0, 0, 0}));
    EXPECT_EQ(image.Redo(), second);
    EXPECT_EQ(image.bytes, (Bytes{0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0, 0}));
    EXPECT_TRUE(image.history.CanRedo());

    // A digit typed now is the newest step: the fill undone last cannot come back over it.
    image.Type(7, true, 0xE);
    EXPECT_FALSE(image.history.CanRedo());
    EXPECT_FALSE(image.Redo());
    image.Undo();
    image.Undo();
    image.Undo();
    EXPECT_EQ(image.bytes, Bytes(8, 0));
    EXPECT_FALSE(image.Undo());
    EXPECT_EQ(image.bytes, Bytes(8, 0));

    // A change that changes nothing is no step.
    image.Change(image.bytes, {});
    EXPECT_TRUE(image.history.CanRedo());
}

// A 64 KiB image edited ten thousand times, a kilobyte a time: the history keeps no more than its limit,
// drops the oldest steps first, and what it keeps still undoes to the image as it was then.
TEST(EditHistory, ItsMemoryIsBoundedAndTheOldestStepsGoFirst) {
    constexpr std::size_t SIZE = 0x10000;
    constexpr std::size_t EDITS = 10000;
    constexpr std::size_t SPAN = 1024;
    const auto edit = [](SImage& image, std::size_t n) {
        image.Fill(n * SPAN % SIZE, SPAN, static_cast<std::uint8_t>(n % 251 + 1));
    };
    SImage image(SIZE);
    for (std::size_t n = 0; n < EDITS; ++n) edit(image, n);
    EXPECT_LE(image.history.BytesKept(), CEditHistory::DEFAULT_BYTE_LIMIT);
    const std::size_t kept = image.history.UndoSteps();
    EXPECT_GT(kept, CEditHistory::DEFAULT_BYTE_LIMIT / (2 * SPAN));
    EXPECT_LT(kept, EDITS);
    while (image.Undo()) {
    }
    SImage replayed(SIZE);
    for (std::size_t n = 0; n < EDITS - kept; ++n) edit(replayed, n);
    EXPECT_EQ(image.bytes, replayed.bytes);

    // The newest step stays whatever its size: a READ over the largest chip can still be taken back.
    SImage small(256, 100);
    small.Fill(0, 10, 1);
    small.Fill(0, 256, 2);
    EXPECT_EQ(small.history.UndoSteps(), 1U);
    small.Undo();
    EXPECT_EQ(small.bytes[0], 1);
    EXPECT_EQ(small.bytes[10], 0);
}

// Another chip: the steps keep what they changed within its size, and a step wholly beyond it goes.
TEST(EditHistory, AnotherSizeKeepsTheStepsOfTheSharedBytes) {
    SImage image(16);
    image.Fill(2, 2, 0x11);    // within the smaller size
    image.Fill(6, 4, 0x22);    // across its end
    image.Fill(12, 2, 0x33);   // beyond it
    image.history.Fit(8);
    image.bytes.resize(8);
    EXPECT_EQ(image.history.UndoSteps(), 2U);
    // What is left weighs what the same changes made at that size weigh.
    SImage small(8);
    small.Fill(2, 2, 0x11);
    small.Fill(6, 2, 0x22);
    EXPECT_EQ(image.history.BytesKept(), small.history.BytesKept());
    image.Undo();
    EXPECT_EQ(image.bytes, (Bytes{0, 0, 0x11, 0x11, 0, 0, 0, 0}));
    image.Undo();
    EXPECT_EQ(image.bytes, Bytes(8, 0));
    EXPECT_FALSE(image.Undo());
}

// A READ and a LOAD are steps like the user's own; a verify or a check, whose image is put back, is none.
// The image is changed or not as its bytes say, whichever way the history went.
TEST(ChipImageHistory, ReadAndLoadAreStepsAndChangedFollowsTheBytes) {
    CChipImage image;
    image.Fit("24C02", 4);
    const SEditPlace typedAt{2, true};
    image.Assign(Bytes{0, 0, 0xA5, 0}, {EEditKind::Typed, typedAt, {3, true}});
    EXPECT_TRUE(image.Changed());

    image.BeginRead(EChipRead::Verify);
    std::fill(image.Buffer().begin(), image.Buffer().end(), 0x99);
    image.PutBack();
    EXPECT_EQ(image.History().UndoSteps(), 1U);

    const SEditPlace readAt{1, false, true, 0, 1};
    image.BeginRead(EChipRead::Read);
    std::fill(image.Buffer().begin(), image.Buffer().end(), 0x77);
    image.KeepRead(readAt);
    image.MarkUnchanged();
    EXPECT_FALSE(image.Changed());
    EXPECT_EQ(image.Undo(), readAt);
    EXPECT_EQ(Bytes(image.Bytes().begin(), image.Bytes().end()), (Bytes{0, 0, 0xA5, 0}));
    EXPECT_TRUE(image.Changed());
    EXPECT_EQ(image.Redo(), SEditPlace{});
    EXPECT_FALSE(image.Changed());

    image.Assign(Bytes{1, 2, 3, 4}, {EEditKind::Loaded, {}, {}});
    image.MarkUnchanged();
    image.Undo();
    EXPECT_EQ(Bytes(image.Bytes().begin(), image.Bytes().end()), Bytes(4, 0x77));
    image.Undo();
    EXPECT_EQ(Bytes(image.Bytes().begin(), image.Bytes().end()), (Bytes{0, 0, 0xA5, 0}));
    EXPECT_EQ(image.Undo(), typedAt);
    EXPECT_EQ(Bytes(image.Bytes().begin(), image.Bytes().end()), Bytes(4, 0));

    // Another chip's size cuts the history too.
    image.Redo();
    image.Fit("24C01", 2);
    EXPECT_EQ(image.History().UndoSteps(), 0U);
    EXPECT_EQ(image.History().RedoSteps(), 2U);
}

}  // namespace
}  // namespace programmer
