#include "hexedit/ui/hex_edit_accessible.h"

// Project
#include "hexedit/ui/hex_edit_widget.h"

// Qt
#include <QWidget>

// Standard
#include <cstdint>

namespace hexedit {

namespace {

const QString DEFAULT_NAME = QStringLiteral("Hex editor");

}  // namespace

CHexEditAccessible::CHexEditAccessible(CHexEditWidget* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

// Qt asks each installed factory in turn, so a null result leaves other widgets to the next one.
QAccessibleInterface* CHexEditAccessible::Factory(const QString& /*className*/, QObject* object) {
    // Subclasses (the searchable view) are met by their own class name: ask the object, not the name.
    if (auto* view = qobject_cast<CHexEditWidget*>(object)) return new CHexEditAccessible(view);
    return nullptr;
}

const CHexEditWidget& CHexEditAccessible::View() const { return *static_cast<const CHexEditWidget*>(object()); }
CHexEditWidget& CHexEditAccessible::View() { return *static_cast<CHexEditWidget*>(object()); }

// Count, lookup and index all use this list, so an index from one fits the others.
QWidgetList CHexEditAccessible::Children() const {
    return View().viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

int CHexEditAccessible::childCount() const { return static_cast<int>(Children().size()); }

QAccessibleInterface* CHexEditAccessible::child(int index) const {
    const QWidgetList children = Children();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
}

// Gives -1 for null and for an object that is not directly on the viewport.
int CHexEditAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child ? static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
}

QString CHexEditAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name: {
        const QString name = View().accessibleName();
        return name.isEmpty() ? DEFAULT_NAME : name;
    }
    case QAccessible::Value: return View().SpokenText();
    default: return QAccessibleWidget::text(t);
    }
}

QAccessible::State CHexEditAccessible::state() const {
    QAccessible::State shown = QAccessibleWidget::state();
    shown.editable = !View().State().ReadOnly();
    shown.readOnly = View().State().ReadOnly();
    shown.multiLine = true;
    return shown;
}

void* CHexEditAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Answers with an empty range for each index, in line with a selectionCount of 0.
void CHexEditAccessible::selection(int /*selectionIndex*/, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

int CHexEditAccessible::selectionCount() const { return 0; }
void CHexEditAccessible::addSelection(int /*startOffset*/, int /*endOffset*/) {}
void CHexEditAccessible::removeSelection(int /*selectionIndex*/) {}
void CHexEditAccessible::setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) {}
int CHexEditAccessible::cursorPosition() const { return View().SpokenCaret(); }
void CHexEditAccessible::setCursorPosition(int /*position*/) {}

// The end offset is excluded: 2 to 5 gives three characters.
QString CHexEditAccessible::text(int startOffset, int endOffset) const {
    return View().SpokenText().mid(startOffset, endOffset - startOffset);
}

int CHexEditAccessible::characterCount() const { return static_cast<int>(View().SpokenText().size()); }
QRect CHexEditAccessible::characterRect(int /*offset*/) const { return {}; }
int CHexEditAccessible::offsetAtPoint(const QPoint& /*point*/) const { return -1; }
void CHexEditAccessible::scrollToSubstring(int /*startIndex*/, int /*endIndex*/) {}

QString CHexEditAccessible::attributes(int /*offset*/, int* startOffset, int* endOffset) const {
    // One run without attributes over the whole text: a reader that speaks a text run by run would
    // otherwise find runs that end before their last character, and drop it.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

QVariant CHexEditAccessible::currentValue() const { return View().CaretDigit(); }

void CHexEditAccessible::setCurrentValue(const QVariant& /*value*/) {}

QVariant CHexEditAccessible::maximumValue() const {
    const auto length = static_cast<std::uint32_t>(View().Data().size());
    return length == 0 ? 0U : length * 2 - 1;
}

QVariant CHexEditAccessible::minimumValue() const { return 0U; }
QVariant CHexEditAccessible::minimumStepSize() const { return 1U; }

}  // namespace hexedit
