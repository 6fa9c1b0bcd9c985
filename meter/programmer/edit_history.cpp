#include "programmer/edit_history.h"

// Standard
#include <algorithm>
#include <cstring>
#include <utility>

namespace programmer {

namespace {

// Each keystroke compares the whole image; blocks compared with memcmp keep that cheap on a 64 KiB chip.
constexpr std::size_t COMPARE_BLOCK = 256;

std::size_t FirstDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    std::size_t at = 0;
    while (at + COMPARE_BLOCK <= a.size() && std::memcmp(a.data() + at, b.data() + at, COMPARE_BLOCK) == 0)
        at += COMPARE_BLOCK;
    while (at < a.size() && a[at] == b[at]) ++at;
    return at;
}

// One past the last byte that differs, looking no lower than `first`.
std::size_t EndOfDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::size_t first) {
    std::size_t end = a.size();
    while (end >= first + COMPARE_BLOCK &&
           std::memcmp(a.data() + end - COMPARE_BLOCK, b.data() + end - COMPARE_BLOCK, COMPARE_BLOCK) == 0)
        end -= COMPARE_BLOCK;
    while (end > first && a[end - 1] == b[end - 1]) --end;
    return end;
}

}  // namespace

std::size_t CEditHistory::Cost(const SStep& step) { return sizeof(SStep) + step.bytes.size(); }

bool CEditHistory::JoinsTyping(std::size_t offset, std::size_t count, const SEditNote& note) const {
    if (note.kind != EEditKind::Typed || count != 1 || m_undo.empty() || !m_redo.empty()) return false;
    const SStep& last = m_undo.back();
    return last.kind == EEditKind::Typed && last.open && last.offset == offset;
}

void CEditHistory::Record(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                          const SEditNote& note) {
    if (before.size() != after.size()) return;
    const std::size_t first = FirstDifference(before, after);
    if (first == before.size()) return;
    const std::size_t end = EndOfDifference(before, after, first);
    // The step of the byte keeps the byte as it was before its first digit; only where the caret went moves on.
    // A digit typed into the high half leaves the byte open for its low digit.
    if (JoinsTyping(first, end - first, note)) {
        SStep& typing = m_undo.back();
        typing.after = note.after;
        typing.open = note.before.highNibble;
        return;
    }
    ForgetRedo();
    const auto changed = before.subspan(first, end - first);
    SStep step{note.kind, first, {changed.begin(), changed.end()}, note.before, note.after,
               note.kind == EEditKind::Typed && note.before.highNibble};
    m_bytesKept += Cost(step);
    m_undo.push_back(std::move(step));
    while (m_bytesKept > m_byteLimit && m_undo.size() > 1) {
        m_bytesKept -= Cost(m_undo.front());
        m_undo.pop_front();
    }
}

void CEditHistory::ForgetRedo() {
    for (const SStep& step : m_redo) m_bytesKept -= Cost(step);
    m_redo.clear();
}

bool CEditHistory::Swap(std::deque<SStep>& from, std::deque<SStep>& to, std::span<std::uint8_t> image) {
    if (from.empty()) return false;
    SStep& step = from.back();
    // Fit keeps every step within the image; a step that is not has nothing to put back.
    if (step.offset + step.bytes.size() > image.size()) return false;
    std::swap_ranges(step.bytes.begin(), step.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(step.offset));
    // A byte typed again after an undo is a step of its own.
    step.open = false;
    to.push_back(std::move(step));
    from.pop_back();
    return true;
}

std::optional<SEditPlace> CEditHistory::Undo(std::span<std::uint8_t> image) {
    if (!Swap(m_undo, m_redo, image)) return std::nullopt;
    return m_redo.back().before;
}

std::optional<SEditPlace> CEditHistory::Redo(std::span<std::uint8_t> image) {
    if (!Swap(m_redo, m_undo, image)) return std::nullopt;
    return m_undo.back().after;
}

void CEditHistory::Fit(std::size_t size) {
    // Every step writes only its own range, so that cut to the image both ways round is still the history
    // of the bytes that are left.
    for (std::deque<SStep>* steps : {&m_undo, &m_redo}) {
        for (SStep& step : *steps) {
            const std::size_t keep = step.offset < size ? std::min(step.bytes.size(), size - step.offset) : 0;
            if (keep == step.bytes.size()) continue;
            m_bytesKept -= step.bytes.size() - keep;
            step.bytes.resize(keep);
            step.bytes.shrink_to_fit();
        }
        for (const SStep& step : *steps) {
            if (step.bytes.empty()) m_bytesKept -= Cost(step);
        }
        std::erase_if(*steps, [](const SStep& step) { return step.bytes.empty(); });
    }
}

}  // namespace programmer
