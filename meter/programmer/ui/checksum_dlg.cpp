#include "programmer/ui/checksum_dlg.h"

// Qt
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace programmer {

namespace {

constexpr int TEXT_MARGIN = 6;

}  // namespace

CChecksumDlg::CChecksumDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("checksums"));
    setWindowTitle(QStringLiteral("Checksums"));
    auto* layout = new QVBoxLayout(this);
    // A label rather than an edit box: a screen reader reads it as it reads every other text of the
    // program, and the user can still select part of it with the mouse or the keyboard.
    m_pText = new QLabel(this);
    m_pText->setObjectName(QStringLiteral("report"));
    m_pText->setTextFormat(Qt::PlainText);
    m_pText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pText->setFocusPolicy(Qt::StrongFocus);
    m_pText->setFrameShape(QFrame::StyledPanel);
    m_pText->setBackgroundRole(QPalette::Base);
    m_pText->setAutoFillBackground(true);
    m_pText->setMargin(TEXT_MARGIN);
    // The values line up under one another, as hex digits are read.
    m_pText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_pText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_pCopy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    m_pCopy->setObjectName(QStringLiteral("copy"));
    connect(m_pCopy, &QPushButton::clicked, this, &CChecksumDlg::OnCopy);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CChecksumDlg::SetReport(const QString& report) {
    // Without the last line's end, which would show as an empty line under the values.
    m_pText->setText(report.endsWith(QLatin1Char('\n')) ? report.chopped(1) : report);
}

QString CChecksumDlg::Report() const { return m_pText->text(); }

void CChecksumDlg::OnCopy() { QApplication::clipboard()->setText(Report()); }

}  // namespace programmer
