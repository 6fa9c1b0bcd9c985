#pragma once

// Fill of the hex view: the byte, in hex, that every byte of the selection (or of the whole image) becomes.

// Project
#include "hexedit/ui/input_dialog.h"

// Standard
#include <cstdint>

namespace hexedit {

class CFillDialog : public CInputDialog {
    Q_OBJECT
public:
    // For the bytes first to last, both included, of a buffer of `length`; opens with `value`.
    CFillDialog(std::uint32_t first, std::uint32_t last, std::uint32_t length, std::uint8_t value, QWidget* parent);

    // Once accepted: the byte to fill with.
    [[nodiscard]] std::uint8_t Value() const { return m_value; }

protected:
    [[nodiscard]] QString Check() override;

private:
    std::uint8_t m_value = 0;
};

}  // namespace hexedit
