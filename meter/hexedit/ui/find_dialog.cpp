/*
 * Asks for a search pattern as hex or text. Check parses the input under the checked radio button
 * and keeps the bytes that Pattern hands out.
 */
#include "hexedit/ui/find_dialog.h"

// Qt
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace hexedit {

CFindDialog::CFindDialog(const QString& input, ESearchKind kind, QWidget* parent)
    : CInputDialog(QStringLiteral("Find"), QStringLiteral("&Find:"), QStringLiteral("Find"), parent) {
    setObjectName(QStringLiteral("findDialog"));
    auto* kinds = new QHBoxLayout;
    // Two radio buttons with one parent exclude each other, so a switch either way toggles this
    // one and a single connection hears both.
    m_pHex = new QRadioButton(QStringLiteral("&Hex bytes (4F 4B)"), this);
    m_pText = new QRadioButton(QStringLiteral("&Text (ASCII)"), this);
    kinds->addWidget(m_pHex);
    kinds->addWidget(m_pText);
    kinds->addStretch();
    Body().addLayout(kinds);
    // Either way the old complaint may no longer hold.
    connect(m_pHex, &QRadioButton::toggled, this, &CFindDialog::ClearError);
    SetKind(kind);
    SetInput(input);
}

ESearchKind CFindDialog::Kind() const { return m_pText->isChecked() ? ESearchKind::Text : ESearchKind::HexBytes; }

void CFindDialog::SetKind(ESearchKind kind) { (kind == ESearchKind::Text ? m_pText : m_pHex)->setChecked(true); }

// Each call replaces the pattern, even when the parser reports an error.
QString CFindDialog::Check() {
    SSearchPattern parsed = ParseSearchPattern(Input().toStdString(), Kind());
    m_pattern = std::move(parsed.bytes);
    return QString::fromStdString(parsed.error);
}

}  // namespace hexedit
