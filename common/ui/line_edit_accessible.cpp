/*
 * Answers a screen reader's questions about a line edit, and carries out its requests, straight
 * from the live widget. A factory registered once with Qt hands out one such object per plain line
 * edit. The object holds no text, caret or selection of its own, so each call reads the edit as it
 * is then. Reading goes through one helper that respects masking, and the editing calls all end in
 * a single replace routine that leaves read-only edits alone.
 */
#include "common/ui/line_edit_accessible.h"

// Qt
#include <QAccessible>
#include <QFontMetrics>
#include <QLatin1String>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

// Standard
#include <algorithm>

namespace dialogs {

namespace {

// Qt asks with the object's own class name first and then those of its base classes. A null answer
// passes the question on to the other factories.
QAccessibleInterface* LineEditFactory(const QString& className, QObject* object) {
    // By the class name, as Qt's own factory does: a subclass with an interface of its own keeps it. A spin
    // box's edit is the spin box's to tell.
    if (className != QLatin1String("QLineEdit")) return nullptr;
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (!edit || edit->objectName() == QLatin1String("qt_spinbox_lineedit")) return nullptr;
    return new CLineEditAccessible(edit);
}

}  // namespace

void InstallLineEditAccessible() {
    // The static's initializer runs once, so repeated calls register the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(&LineEditFactory);
        return true;
    }();
    (void)installed;
}

CLineEditAccessible::CLineEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

QLineEdit* CLineEditAccessible::Edit() const { return static_cast<QLineEdit*>(object()); }

// A password edit gives its mask characters here, and one with NoEcho gives an empty string, so
// the real text stays out of what is read aloud.
QString CLineEditAccessible::Shown() const {
    return Edit()->echoMode() == QLineEdit::Normal ? Edit()->text() : Edit()->displayText();
}

QString CLineEditAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return Shown();
    QString text = QAccessibleWidget::text(t);
    // The placeholder stands in only where the base class finds no name, so a label or a set
    // accessible name wins.
    if (t == QAccessible::Name && text.isEmpty()) text = Edit()->placeholderText();
    return text;
}

void CLineEditAccessible::setText(QAccessible::Text t, const QString& text) {
    if (t != QAccessible::Value || Edit()->isReadOnly()) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    Edit()->setText(text);
}

QAccessible::State CLineEditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = Edit()->isReadOnly();
    state.editable = !Edit()->isReadOnly();
    state.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

// The casts matter: each base class has its own address within the object, and the caller turns
// the void pointer straight into the interface it asked for.
void* CLineEditAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void CLineEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !Edit()->hasSelectedText()) return;
    *startOffset = Edit()->selectionStart();
    *endOffset = *startOffset + Edit()->selectionLength();
}

int CLineEditAccessible::selectionCount() const { return Edit()->hasSelectedText() ? 1 : 0; }

void CLineEditAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void CLineEditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) Edit()->deselect();
}

// A line edit has one selection, so only index 0 counts. QLineEdit wants a start and a length:
// offsets 2 and 5 become 2 and 3.
void CLineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) Edit()->setSelection(startOffset, endOffset - startOffset);
}

int CLineEditAccessible::cursorPosition() const { return Edit()->cursorPosition(); }
void CLineEditAccessible::setCursorPosition(int position) { Edit()->setCursorPosition(position); }

QString CLineEditAccessible::text(int startOffset, int endOffset) const {
    // mid() takes a length of -1 as "to the end", so without this check offsets 3 and 2 would
    // return the whole tail.
    if (startOffset > endOffset) return {};
    return Shown().mid(startOffset, endOffset - startOffset);
}

int CLineEditAccessible::characterCount() const { return static_cast<int>(Shown().size()); }

QRect CLineEditAccessible::characterRect(int offset) const {
    const QString shown = Edit()->displayText();
    if (offset < 0 || offset >= shown.size()) return {};
    // The text's frame as the style lays it out, the text from its left edge: near enough for a magnifier
    // to follow, where the edit has not scrolled its text.
    QStyleOptionFrame option;
    option.initFrom(Edit());
    const QRect area = Edit()->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, Edit())
                           .marginsRemoved(Edit()->textMargins());
    const QFontMetrics metrics = Edit()->fontMetrics();
    const int left = area.left() + metrics.horizontalAdvance(shown.left(offset));
    // Centred vertically: an area 20 high with a font 16 high puts the top 2 pixels down.
    const QRect rect(left, area.top() + (area.height() - metrics.height()) / 2,
                     metrics.horizontalAdvance(shown.at(offset)), metrics.height());
    return QRect(Edit()->mapToGlobal(rect.topLeft()), rect.size());
}

// Takes a screen position; -1 means it lies outside the edit.
int CLineEditAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = Edit()->mapFromGlobal(point);
    return Edit()->rect().contains(local) ? Edit()->cursorPositionAt(local) : -1;
}

void CLineEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The end first, then the start, so that the start is in view last. This moves the caret and
    // drops any selection.
    Edit()->setCursorPosition(endIndex);
    Edit()->setCursorPosition(startIndex);
}

QString CLineEditAccessible::attributes(int /*offset*/, int* startOffset, int* endOffset) const {
    // One run over the whole text, with no attributes of its own.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void CLineEditAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void CLineEditAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void CLineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    if (Edit()->isReadOnly()) return;
    QString now = Edit()->text();
    startOffset = std::clamp(startOffset, 0, static_cast<int>(now.size()));
    // Clamped against the start already clamped, so the length is never negative: in "12345",
    // offsets 2 and 9 replace "345", and an insertion at 9 appends.
    endOffset = std::clamp(endOffset, startOffset, static_cast<int>(now.size()));
    // setText() emits textChanged but not textEdited, and clears the undo history.
    Edit()->setText(now.replace(startOffset, endOffset - startOffset, text));
}

}  // namespace dialogs
