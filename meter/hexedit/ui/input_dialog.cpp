/*
 * Lays out a prompt, an input field, room for a derived dialog's controls, a hidden error label
 * and the buttons. Accepting runs the derived class's Check(): an empty text closes the dialog,
 * any other is shown under the field until the user types again.
 */
#include "hexedit/ui/input_dialog.h"

// Qt
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hexedit {

namespace {

constexpr int FIELD_WIDTH = 320;

}  // namespace

CInputDialog::CInputDialog(const QString& title, const QString& prompt, const QString& acceptText, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt, this);
    m_pInput = new QLineEdit(this);
    m_pInput->setMinimumWidth(FIELD_WIDTH);
    label->setBuddy(m_pInput);
    layout->addWidget(label);
    layout->addWidget(m_pInput);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body);
    m_pError = new QLabel(this);
    m_pError->setObjectName(QStringLiteral("error"));
    m_pError->setWordWrap(true);
    QPalette warning = m_pError->palette();
    warning.setColor(QPalette::WindowText, QColor(176, 0, 0));
    m_pError->setPalette(warning);
    m_pError->hide();
    layout->addWidget(m_pError);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->addButton(acceptText, QDialogButtonBox::AcceptRole)->setDefault(true);
    // accept is virtual, so naming QDialog's still runs the override below with its check; Cancel
    // goes to reject unchecked.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Typing again takes the old complaint away.
    connect(m_pInput, &QLineEdit::textEdited, this, &CInputDialog::ClearError);
    // Keeps the dialog at its layout's size hint, so that it grows when the error label appears
    // and shrinks when it goes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CInputDialog::accept() {
    const QString error = Check();
    if (error.isEmpty()) {
        QDialog::accept();
        return;
    }
    m_pError->setText(error);
    m_pError->show();
    m_pInput->setFocus();
    m_pInput->selectAll();
}

QString CInputDialog::Input() const { return m_pInput->text(); }

// isHidden reads the label's own flag, so the answer holds even while the dialog is not on screen.
QString CInputDialog::Error() const { return m_pError->isHidden() ? QString() : m_pError->text(); }

void CInputDialog::SetInput(const QString& text) {
    m_pInput->setText(text);
    m_pInput->selectAll();
}

void CInputDialog::ClearError() {
    m_pError->clear();
    m_pError->hide();
}

}  // namespace hexedit
