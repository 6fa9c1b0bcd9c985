#pragma once

// The undo history of the chip image. Each change is one step: a typed byte (both its digits), a paste, a
// fill, a LOAD, a READ. Undo takes the newest step back, Redo gives it again, and a new change after an
// undo drops what could have been redone.
//
// A step keeps the bytes of the range it changed as they are on its other side: undo swaps them with the
// image's, and redo swaps them back, so a step costs one copy of what it changed, and the image must change
// only through the steps (a size change goes through Fit).
//
// The memory is bounded in bytes, not in steps: all steps together keep at most `byteLimit` bytes (4 MiB
// unless told otherwise), each counted with what it costs beside its bytes, so that ten thousand typed
// bytes weigh what they really take. The oldest steps go first. The newest is kept whatever its size, so
// that a READ over the user's work on the largest chip can still be taken back.

// Standard
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace programmer {

enum class EEditKind {
    // A hex digit typed in the view: the digits of one byte make one step.
    Typed,
    Pasted,
    Filled,
    Loaded,
    Read,
    // Bytes that reached the image by any other way.
    Edited
};

// Where the caret and the selection stand in the view; an undo puts them back where the change was.
struct SEditPlace {
    std::size_t caret = 0;
    bool highNibble = true;
    bool hasSelection = false;
    // Both ends included.
    std::size_t selectionFirst = 0;
    std::size_t selectionLast = 0;
    bool operator==(const SEditPlace&) const = default;
};

// What a change was, and where the caret and the selection stood before and after it.
struct SEditNote {
    EEditKind kind = EEditKind::Edited;
    SEditPlace before;
    SEditPlace after;
};

class CEditHistory {
public:
    static constexpr std::size_t DEFAULT_BYTE_LIMIT = std::size_t{4} << 20;

    explicit CEditHistory(std::size_t byteLimit = DEFAULT_BYTE_LIMIT) : m_byteLimit(byteLimit) {}

    // The image went from `before` to `after` (both the image's size): the bytes from the first that differs
    // to the last make a step. Nothing differs, no step. A digit typed into the byte whose high digit was
    // typed just before joins that step.
    void Record(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after, const SEditNote& note);

    // The image goes back before the newest step, or forward again by the step undone last; the result
    // says where the caret and the selection go. Nothing, and the image untouched, when there is no step.
    std::optional<SEditPlace> Undo(std::span<std::uint8_t> image);
    std::optional<SEditPlace> Redo(std::span<std::uint8_t> image);

    // The image now has `size` bytes: the steps keep what they changed within them, and a step left with
    // nothing goes.
    void Fit(std::size_t size);

    [[nodiscard]] bool CanUndo() const { return !m_undo.empty(); }
    [[nodiscard]] bool CanRedo() const { return !m_redo.empty(); }
    [[nodiscard]] std::size_t UndoSteps() const { return m_undo.size(); }
    [[nodiscard]] std::size_t RedoSteps() const { return m_redo.size(); }
    // What the steps take, each with its bookkeeping.
    [[nodiscard]] std::size_t BytesKept() const { return m_bytesKept; }

private:
    struct SStep {
        EEditKind kind = EEditKind::Edited;
        std::size_t offset = 0;
        // The bytes of [offset, offset + size) on the other side of the step.
        std::vector<std::uint8_t> bytes;
        SEditPlace before;
        SEditPlace after;
        // A typed byte whose low digit may still come.
        bool open = false;
    };

    [[nodiscard]] static std::size_t Cost(const SStep& step);
    [[nodiscard]] bool JoinsTyping(std::size_t offset, std::size_t count, const SEditNote& note) const;
    void ForgetRedo();
    // Moves the newest step of `from` onto `to`, swapping its bytes with the image's.
    static bool Swap(std::deque<SStep>& from, std::deque<SStep>& to, std::span<std::uint8_t> image);

    std::size_t m_byteLimit;
    std::size_t m_bytesKept = 0;
    // Oldest first.
    std::deque<SStep> m_undo;
    std::deque<SStep> m_redo;
};

}  // namespace programmer
