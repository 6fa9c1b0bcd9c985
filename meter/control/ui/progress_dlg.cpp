#include "control/ui/progress_dlg.h"

#include "common/ui/dialog_template.h"
#include "control/progress_percent.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QWindow>

#include <algorithm>

namespace control {

namespace {

using dialogs::ControlKind;

constexpr dialogs::ControlTemplate kControls[] = {
    {1005, ControlKind::Label, "", 13, 7, 158, 11},
    {1004, ControlKind::Label, " 0 %", 85, 23, 18, 8},
    {1003, ControlKind::ProgressBar, "", 15, 34, 154, 13},
};
constexpr dialogs::DialogTemplate kTemplate{103, "", 186, 66, kControls};

}  // namespace

CProgressDlg::~CProgressDlg() { Close(); }

bool CProgressDlg::Open(QWidget* owner) {
    if (owner && owner->isEnabled()) {
        m_pOwnerFocus = owner->window()->focusWidget();
        owner->setEnabled(false);
        m_pOwner = owner;
        m_bOwnerDisabled = true;
    }
    if (!m_pBar) {
        dialogs::BuildDialog(this, kTemplate);
        m_pBar = dialogs::ControlAs<QProgressBar>(this, 1003);
        m_pLabel = dialogs::ControlAs<QLabel>(this, 1005);
        m_pPercent = dialogs::ControlAs<QLabel>(this, 1004);
        m_pPercent->setWordWrap(false);
        // Room for the widest percentage, "100%", which the dialog font draws wider than the place it has.
        const QString hundred = QString::fromStdString(FormatPercent(100));
        const int widest = m_pPercent->fontMetrics().boundingRect(QRect(), Qt::AlignLeft, hundred).width();
        m_pPercent->resize(std::max(m_pPercent->width(), widest + 2 * m_pPercent->margin()), m_pPercent->height());
        // The title bar stays empty; a screen reader still says what the window is.
        setAccessibleName("Transfer progress");
        m_pBar->setAccessibleName("Progress");
        // A title bar with no system menu and no close box.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setModal(false);
    }
    if (!m_pBar) {
        if (m_bOwnerDisabled && m_pOwner) m_pOwner->setEnabled(true);
        m_bOwnerDisabled = false;
        return false;
    }
    ApplyRange(m_nLower);
    m_pPercent->setText(" 0 %");
    m_pLabel->clear();
    if (owner) {
        move(owner->mapToGlobal(QPoint(0, 0)));
        // Kept above its owner by the window system, without being a child that disabling the owner
        // would disable too.
        winId();
        if (windowHandle() && owner->window()->windowHandle())
            windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    m_bOpen = true;
    show();
    return true;
}

void CProgressDlg::Close() {
    if (m_bOwnerDisabled && m_pOwner) {
        m_pOwner->setEnabled(true);
        if (m_pOwnerFocus && m_pOwnerFocus->isVisible() && m_pOwnerFocus->isEnabled())
            m_pOwnerFocus->setFocus(Qt::OtherFocusReason);
    }
    m_pOwnerFocus = nullptr;
    m_bOwnerDisabled = false;
    m_bOpen = false;
    hide();
}

void CProgressDlg::SetLabel(const QString& text) {
    if (m_pLabel) m_pLabel->setText(text);
}

void CProgressDlg::SetLimits(int lower, int upper) {
    m_nLower = lower;
    m_nUpper = upper;
    if (m_pBar) ApplyRange(m_pBar->value());
}

void CProgressDlg::ApplyRange(int position) {
    // An empty range would turn the bar into a busy indicator; it shows empty or full instead.
    if (m_nUpper == m_nLower) {
        m_pBar->setRange(0, 1);
        m_pBar->setValue(position >= m_nUpper ? 1 : 0);
        return;
    }
    m_pBar->setRange(std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
    m_pBar->setValue(position);
}

void CProgressDlg::SetPosition(int position) {
    QApplication::processEvents();
    // What ran meanwhile may have ended the transfer; a closed window is left alone.
    if (!m_bOpen || !m_pBar) return;
    ApplyRange(position);
    const QString text = QString::fromStdString(FormatPercent(ProgressPercent(m_nLower, m_nUpper, position)));
    if (m_pPercent->text() != text) m_pPercent->setText(text);
}

void CProgressDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace control
