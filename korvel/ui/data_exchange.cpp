/*
 * Moves values between a dialog's controls and its variables, in the one direction fixed when the
 * object is made. The same sequence of calls therefore serves for filling the controls and for
 * reading them. The first value that cannot be read stops the pass: the later calls do nothing,
 * and the caller learns of it from Failed.
 */
#include "korvel/ui/data_exchange.h"

#include "common/ui/dialog_template.h"
#include "korvel/core/field_value.h"
#include "korvel/core/user_texts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>

namespace korvel {

CDataExchange::CDataExchange(QWidget* dialog, Direction direction) : m_dialog(dialog), m_direction(direction) {}

void CDataExchange::Check(int id, bool& value) {
    if (m_bFailed) return;
    auto* box = dialogs::ControlAs<QAbstractButton>(m_dialog, id);
    if (Reading()) {
        value = box->isChecked();
    } else {
        // Signals are held back so that a value set by the program is not taken for a change by
        // the user.
        const QSignalBlocker quiet(box);
        box->setChecked(value);
    }
}

void CDataExchange::CheckBit(int id, std::uint8_t& mask, std::uint8_t bit) {
    // Starting from the current bit keeps the mask as it was when Check writes to the box or does
    // nothing. When reading, only this bit changes: mask 5 with bit 4 unchecked becomes 1.
    bool checked = (mask & bit) != 0;
    Check(id, checked);
    mask = static_cast<std::uint8_t>(checked ? (mask | bit) : (mask & ~bit));
}

void CDataExchange::Byte(int id, std::uint8_t& value, std::uint32_t min, std::uint32_t max) {
    // Number works on 32 bits, so the byte goes through a copy. A failed read leaves the copy
    // alone and the old value is stored back; max must not exceed 255, or the cast would cut the
    // number.
    std::uint32_t number = value;
    Number(id, number, ReadByteField, min, max);
    value = static_cast<std::uint8_t>(number);
}

void CDataExchange::Integer(int id, std::uint32_t& value, std::uint32_t min, std::uint32_t max) {
    Number(id, value, ReadIntegerField, min, max);
}

void CDataExchange::Number(int id, std::uint32_t& value, ReadField read, std::uint32_t min, std::uint32_t max) {
    if (m_bFailed) return;
    if (!Reading()) {
        SetControlText(id, QString::number(value));
        return;
    }
    // The variable is assigned only when the text gives a valid number, so a refused entry leaves
    // the old value in place.
    const FieldValue field = read(ControlText(id).toStdString(), min, max);
    if (field.value)
        value = *field.value;
    else
        Fail(id, field.message);
}

void CDataExchange::Text(int id, QString& value) {
    if (m_bFailed) return;
    if (Reading())
        value = ControlText(id);
    else
        SetControlText(id, value);
}

QString CDataExchange::ControlText(int id) const {
    QWidget* control = dialogs::Control(m_dialog, id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    return {};
}

void CDataExchange::SetControlText(int id, const QString& text) {
    QWidget* control = dialogs::Control(m_dialog, id);
    // Without this, setting an edit field's text would emit textChanged, and a handler that
    // recalculates could start another exchange in the middle of this one.
    const QSignalBlocker quiet(control);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(text);
    if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
}

void CDataExchange::Fail(int id, const std::string& message) {
    // The flag makes the rest of the pass return at once, so the user gets one message and the
    // focus stays on the first faulty field.
    m_bFailed = true;
    QMessageBox::warning(m_dialog, PROGRAM_CAPTION, QString::fromStdString(message));
    QWidget* control = dialogs::Control(m_dialog, id);
    control->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

}  // namespace korvel
