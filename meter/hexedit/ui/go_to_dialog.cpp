/*
 * Asks for a hex address; Check parses it against the image's length and keeps the result for
 * Address.
 */
#include "hexedit/ui/go_to_dialog.h"

// Project
#include "hexedit/hex_search.h"

namespace hexedit {

namespace {

// Pads to at least four digits and cuts nothing: 0x1F gives 001F, 0x12345 gives 12345.
QString Hex(std::uint32_t value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

// An empty image shows 0000 as its last address; length - 1 would wrap to FFFFFFFF.
CGoToDialog::CGoToDialog(std::uint32_t caret, std::uint32_t length, QWidget* parent)
    : CInputDialog(QStringLiteral("Go to Address"),
                   QStringLiteral("&Address in hex, %1 to %2:").arg(Hex(0), Hex(length > 0 ? length - 1 : 0)),
                   QStringLiteral("Go To"), parent),
      m_length(length) {
    setObjectName(QStringLiteral("goToDialog"));
    SetInput(Hex(caret));
}

QString CGoToDialog::Check() {
    const SAddressInput parsed = ParseAddress(Input().toStdString(), m_length);
    m_address = parsed.address;
    return QString::fromStdString(parsed.error);
}

}  // namespace hexedit
