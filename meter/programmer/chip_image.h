#pragma once

// The memory image of the programmer page and the chip it belongs to. It is the user's work: what was read
// from a chip, loaded from a file or typed into the hex view. It lives as long as the program, so that
// leaving the page, choosing another chip or an exchange that ends never drops it; the page shows it.
//
// A chip read fills the image in place. Before it starts, the image is set aside together with what the
// read is for and which chip it reads, so that a verify or a check can put the user's image back, and a
// read that turns out to be for another chip than the one now chosen changes nothing.
//
// The image keeps its undo history (CEditHistory): every change of its bytes but a chip's read for a check
// or a verify, which the image set aside comes back over, is a step of it. A plain READ is one step: it is
// not the user's edit, but a READ pressed by mistake over an hour's typing is what undo is for. Another chip
// keeps the steps of the bytes both sizes share.

// Project
#include "programmer/edit_history.h"

// Standard
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace programmer {

// What a chip read is for.
enum class EChipRead { Read, Verify, BlankCheck, Compare };

class CChipImage {
public:
    // What a read fills and a write sends; its size is the chosen chip's.
    [[nodiscard]] std::span<std::uint8_t> Buffer() { return m_bytes; }
    [[nodiscard]] std::span<const std::uint8_t> Bytes() const { return m_bytes; }
    // The chip the image was last fitted to: the name the chip box showed, empty for none.
    [[nodiscard]] const std::string& ChipName() const { return m_strChipName; }
    [[nodiscard]] bool HasChip() const { return m_bHasChip; }

    // Another chip was chosen (or none, with size 0): the bytes both sizes share keep their values, the
    // added ones are 0. Resizing alone is no change of the user's. Bytes past a smaller chip's end that hold
    // changes are kept, and come back at a larger size, until a read or a load replaces the image.
    void Fit(const std::string& chipName, std::size_t size);
    // A read or a load has replaced the image: bytes kept past the chip's end are let go.
    void ForgetBeyondChip();
    // The bytes as the user edited them in the view, or as a file holds them; ignored unless they have the
    // image's size. What changed is one step of the history.
    void Assign(std::span<const std::uint8_t> bytes, const SEditNote& note = {});

    // The history's steps: the image before the newest change, or after the change undone last, and where
    // the view's caret and selection go. Nothing when there is no such step.
    std::optional<SEditPlace> Undo() { return m_history.Undo(m_bytes); }
    std::optional<SEditPlace> Redo() { return m_history.Redo(m_bytes); }
    [[nodiscard]] const CEditHistory& History() const { return m_history; }

    // The image now is what the chip or a file holds: it was read, written, loaded or saved.
    void MarkUnchanged() { m_unchanged = m_bytes; }
    // Bytes differ from what was last read, written, loaded or saved, those kept past the chip's end included.
    [[nodiscard]] bool Changed() const { return m_bytes != m_unchanged || m_beyond != m_beyondUnchanged; }

    // A read begins: the image is set aside.
    void BeginRead(EChipRead purpose);
    [[nodiscard]] EChipRead ReadPurpose() const { return m_eReadPurpose; }
    // The chip that the read in progress, or the last one, reads.
    [[nodiscard]] const std::string& ReadChip() const { return m_strReadChip; }
    // The image as it was when the read began.
    [[nodiscard]] std::span<const std::uint8_t> SetAside() const { return m_aside; }
    // The image set aside becomes the image again, fitted to the size now chosen.
    void PutBack();
    // A plain read or a write comes next: the last verify is forgotten.
    void ForgetRead() { m_eReadPurpose = EChipRead::Read; }
    // The plain read has filled the image and stays: one step of the history, from the image set aside.
    // `before` is where the view's caret and selection stood over that image.
    void KeepRead(const SEditPlace& before);

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::uint8_t> m_unchanged;
    std::vector<std::uint8_t> m_aside;
    CEditHistory m_history;
    // The bytes from the image's end on, kept from a larger chip, and what they were when unchanged.
    std::vector<std::uint8_t> m_beyond;
    std::vector<std::uint8_t> m_beyondUnchanged;
    std::string m_strChipName;
    bool m_bHasChip = false;
    EChipRead m_eReadPurpose = EChipRead::Read;
    std::string m_strReadChip;
};

}  // namespace programmer
