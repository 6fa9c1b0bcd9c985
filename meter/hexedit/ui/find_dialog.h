#pragma once

// Ctrl+F of the hex view: the bytes to look for, typed as hex digit pairs or as ASCII text.

// Project
#include "hexedit/hex_search.h"
#include "hexedit/ui/input_dialog.h"

// Standard
#include <cstdint>
#include <vector>

class QRadioButton;

namespace hexedit {

class CFindDialog : public CInputDialog {
    Q_OBJECT
public:
    // Opens with the last search's input and kind.
    CFindDialog(const QString& input, ESearchKind kind, QWidget* parent);

    // Once accepted: the bytes, and how they were typed.
    [[nodiscard]] const std::vector<std::uint8_t>& Pattern() const { return m_pattern; }
    [[nodiscard]] ESearchKind Kind() const;
    void SetKind(ESearchKind kind);

protected:
    [[nodiscard]] QString Check() override;

private:
    QRadioButton* m_pHex = nullptr;
    QRadioButton* m_pText = nullptr;
    std::vector<std::uint8_t> m_pattern;
};

}  // namespace hexedit
