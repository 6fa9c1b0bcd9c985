#include "programmer/ui/checksum_dlg.h"

// Qt
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace programmer {

namespace {

// The widest line ("CRC-16/CCITT-FALSE  CBF43926" and the range above it) and the lines of the report.
constexpr int REPORT_COLUMNS = 44;
constexpr int REPORT_LINES = 9;

}  // namespace

CChecksumDlg::CChecksumDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("checksums"));
    setWindowTitle(QStringLiteral("Checksums"));
    auto* layout = new QVBoxLayout(this);
    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QStringLiteral("report"));
    m_pText->setAccessibleName(QStringLiteral("Checksums"));
    m_pText->setReadOnly(true);
    m_pText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The values line up under one another, as hex digits are read.
    m_pText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics metrics(m_pText->font());
    const int frame = 2 * (m_pText->frameWidth() + static_cast<int>(m_pText->document()->documentMargin()));
    m_pText->setFixedSize(metrics.horizontalAdvance(QString(REPORT_COLUMNS, QLatin1Char('0'))) + frame,
                          metrics.lineSpacing() * REPORT_LINES + frame);
    layout->addWidget(m_pText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_pCopy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    m_pCopy->setObjectName(QStringLiteral("copy"));
    connect(m_pCopy, &QPushButton::clicked, this, &CChecksumDlg::OnCopy);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CChecksumDlg::SetReport(const QString& report) { m_pText->setPlainText(report); }

QString CChecksumDlg::Report() const { return m_pText->toPlainText(); }

void CChecksumDlg::OnCopy() { QApplication::clipboard()->setText(Report()); }

}  // namespace programmer
