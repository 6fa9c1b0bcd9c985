#include "hexedit/ui/fill_dialog.h"

// Project
#include "hexedit/hex_search.h"

namespace hexedit {

namespace {

QString UpperHex(std::uint32_t value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Which bytes change, said before they do: a fill of the whole image by mistake is a large change.
QString WhatIsFilled(std::uint32_t first, std::uint32_t last, std::uint32_t length) {
    if (first == 0 && last + 1 == length) return QStringLiteral("all %1 bytes").arg(length);
    if (first == last) return QStringLiteral("the byte at %1").arg(UpperHex(first, 4));
    return QStringLiteral("the %1 bytes from %2 to %3")
        .arg(last - first + 1)
        .arg(UpperHex(first, 4), UpperHex(last, 4));
}

}  // namespace

CFillDialog::CFillDialog(std::uint32_t first, std::uint32_t last, std::uint32_t length, std::uint8_t value,
                         QWidget* parent)
    : CInputDialog(QStringLiteral("Fill"),
                   QStringLiteral("&Byte in hex, 00 to FF, to fill %1 with:").arg(WhatIsFilled(first, last, length)),
                   QStringLiteral("Fill"), parent) {
    setObjectName(QStringLiteral("fillDialog"));
    SetInput(UpperHex(value, 2));
}

QString CFillDialog::Check() {
    const SByteInput parsed = ParseByte(Input().toStdString());
    m_value = parsed.value;
    return QString::fromStdString(parsed.error);
}

}  // namespace hexedit
