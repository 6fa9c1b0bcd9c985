/*
 * Runs the view's search and go-to commands, which reach the same four handlers from the keyboard
 * through event() and from the context menu. A handler asks in a modal dialog where it needs
 * input, then acts on the model. The finder keeps the pattern between searches, so a repeat before
 * any search falls back to the Find box. Search outcomes end in Report, which beeps, shows a
 * notice, or does both. The notice is one label laid over the viewport, and a timer hides it
 * again.
 */
#include "hexedit/ui/searchable_hex_edit.h"

// Project
#include "hexedit/ui/find_dialog.h"
#include "hexedit/ui/go_to_dialog.h"

// Qt
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

namespace hexedit {

namespace {

// Long enough to read a few words, short enough not to linger over the bytes.
constexpr int NOTICE_MS = 2500;
constexpr int NOTICE_MARGIN = 8;

enum class ECommand { None, GoTo, Find, FindNext, FindPrevious };

// The modifiers must match exactly: Ctrl+Shift+F gives None and stays with the base class.
// Modifiers outside the mask, such as the keypad flag, are ignored.
ECommand CommandOf(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (modifiers == Qt::ControlModifier && key.key() == Qt::Key_G) return ECommand::GoTo;
    if (modifiers == Qt::ControlModifier && key.key() == Qt::Key_F) return ECommand::Find;
    if (modifiers == Qt::NoModifier && key.key() == Qt::Key_F3) return ECommand::FindNext;
    if (modifiers == Qt::ShiftModifier && key.key() == Qt::Key_F3) return ECommand::FindPrevious;
    return ECommand::None;
}

}  // namespace

CSearchableHexEdit::CSearchableHexEdit(QWidget* parent) : CHexEditWidget(parent) {
    // A child of the viewport, so that its position is in viewport coordinates and Qt deletes it
    // with its parent.
    m_pNotice = new QLabel(viewport());
    m_pNotice->setObjectName(QStringLiteral("searchNotice"));
    m_pNotice->setForegroundRole(QPalette::ToolTipText);
    m_pNotice->setBackgroundRole(QPalette::ToolTipBase);
    m_pNotice->setAutoFillBackground(true);
    m_pNotice->setFrameShape(QFrame::Box);
    m_pNotice->setMargin(4);
    m_pNotice->hide();
    m_noticeTimer.setSingleShot(true);
    connect(&m_noticeTimer, &QTimer::timeout, m_pNotice, &QLabel::hide);
}

void CSearchableHexEdit::OnGoTo() {
    if (!State().HasData()) {
        QApplication::beep();
        return;
    }
    CGoToDialog dialog(State().CaretAddress(), State().Length(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    Model().GoToAddress(dialog.Address());
}

void CSearchableHexEdit::OnFind() {
    if (!State().HasData()) {
        QApplication::beep();
        return;
    }
    CFindDialog dialog(m_strLastInput, m_lastKind, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Kept only once the box is accepted, and before the search runs: a cancelled box changes
    // nothing, while a pattern that is not found is still there to be corrected.
    m_strLastInput = dialog.Input();
    m_lastKind = dialog.Kind();
    Report(m_finder.Find(Model(), dialog.Pattern(), dialog.Kind()));
}

void CSearchableHexEdit::OnFindNext() {
    // OnFind also does the check for data, so without a pattern an empty view just beeps.
    if (!m_finder.HasPattern()) {
        OnFind();
        return;
    }
    Report(m_finder.FindNext(Model()));
}

void CSearchableHexEdit::OnFindPrevious() {
    if (!m_finder.HasPattern()) {
        OnFind();
        return;
    }
    Report(m_finder.FindPrevious(Model()));
}

void CSearchableHexEdit::SelectBytes(std::uint32_t begin, std::uint32_t end) { Model().SelectFound(begin, end); }

void CSearchableHexEdit::Report(const SFindOutcome& outcome) {
    if (!outcome.found) QApplication::beep();
    // An outcome without a notice takes down the one from an earlier search at once, without
    // waiting for the timer.
    if (outcome.notice.empty()) {
        m_pNotice->hide();
        return;
    }
    ShowNotice(QString::fromStdString(outcome.notice));
}

// isHidden tells only whether the label itself was hidden, so the text is returned even while the
// view is not on screen.
QString CSearchableHexEdit::Notice() const { return m_pNotice->isHidden() ? QString() : m_pNotice->text(); }

void CSearchableHexEdit::ShowNotice(const QString& text) {
    m_pNotice->setText(text);
    // The label must have its new size before PlaceNotice, which works from its width.
    m_pNotice->adjustSize();
    PlaceNotice();
    m_pNotice->show();
    m_pNotice->raise();
    // Starting a running timer restarts it, so a notice that replaces another gets its full time.
    m_noticeTimer.start(NOTICE_MS);
}

// In the top right-hand corner, over the ASCII column, where it hides the fewest of the found bytes.
void CSearchableHexEdit::PlaceNotice() {
    // In a viewport 600 wide, a label 150 wide goes to x = 600 - 150 - 8 = 442, y = 8.
    m_pNotice->move(viewport()->width() - m_pNotice->width() - NOTICE_MARGIN, NOTICE_MARGIN);
}

void CSearchableHexEdit::resizeEvent(QResizeEvent* event) {
    CHexEditWidget::resizeEvent(event);
    PlaceNotice();
}

void CSearchableHexEdit::OnExtendContextMenu(QMenu& menu) {
    CHexEditWidget::OnExtendContextMenu(menu);
    const bool hasData = State().HasData();
    // Each runs once the menu has closed, so that a dialog it opens is not opened from inside the menu.
    const auto add = [&](const QString& text, void (CSearchableHexEdit::*command)(), bool enabled) {
        // Qt shows what follows the tab in the shortcut column but registers no shortcut for it;
        // the keys themselves are handled in event().
        QAction* action = menu.addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this,
                [this, command] { QMetaObject::invokeMethod(this, command, Qt::QueuedConnection); });
    };
    menu.addSeparator();
    add(QStringLiteral("Find\u2026\tCtrl+F"), &CSearchableHexEdit::OnFind, hasData);
    // Greyed out until there is a pattern, whereas F3 opens the Find box in that case.
    add(QStringLiteral("Find Next\tF3"), &CSearchableHexEdit::OnFindNext, hasData && m_finder.HasPattern());
    add(QStringLiteral("Find Previous\tShift+F3"), &CSearchableHexEdit::OnFindPrevious,
        hasData && m_finder.HasPattern());
    add(QStringLiteral("Go to Address\u2026\tCtrl+G"), &CSearchableHexEdit::OnGoTo, hasData);
    if (!actions().isEmpty()) {
        menu.addSeparator();
        menu.addActions(actions());
    }
}

bool CSearchableHexEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const ECommand command = CommandOf(*static_cast<QKeyEvent*>(event));
        if (command != ECommand::None) {
            // Taken before a shortcut of the window around the view can claim the key.
            event->accept();
            // Qt sends ShortcutOverride first, and accepting it makes the key arrive as a plain
            // KeyPress. The command runs only on the second, or one keystroke would run it twice.
            if (event->type() == QEvent::KeyPress) {
                switch (command) {
                case ECommand::GoTo: OnGoTo(); break;
                case ECommand::Find: OnFind(); break;
                case ECommand::FindNext: OnFindNext(); break;
                case ECommand::FindPrevious: OnFindPrevious(); break;
                case ECommand::None: break;
                }
            }
            return true;
        }
    }
    return CHexEditWidget::event(event);
}

}  // namespace hexedit
