#pragma once

// Ctrl+G of the hex view: an address in hex within the image.

// Project
#include "hexedit/ui/input_dialog.h"

// Standard
#include <cstdint>

namespace hexedit {

class CGoToDialog : public CInputDialog {
    Q_OBJECT
public:
    // Opens with the caret's address, for an image of `length` bytes.
    CGoToDialog(std::uint32_t caret, std::uint32_t length, QWidget* parent);

    // Once accepted: where to go.
    [[nodiscard]] std::uint32_t Address() const { return m_address; }

protected:
    [[nodiscard]] QString Check() override;

private:
    std::uint32_t m_length;
    std::uint32_t m_address = 0;
};

}  // namespace hexedit
