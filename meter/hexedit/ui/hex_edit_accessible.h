#pragma once

// The hex view as a screen reader sees it: an editable area named for what it holds ("Chip image" on the
// programmer page), whose text is the caret's address, byte and digit and the selection, with the reader's
// caret on the caret's digit in it. The view paints its bytes itself, so without this a reader finds a
// nameless empty pane. Its value is the caret counted in digits: a reader speaks a focused control again when
// its value changes, whatever key moved the caret, where a caret move alone is read out one character at a
// time.

// Qt
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidgetList>

class QAccessibleInterface;
class QObject;
class QString;

namespace hexedit {

class CHexEditWidget;

class CHexEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleValueInterface {
public:
    explicit CHexEditAccessible(CHexEditWidget* view);

    // For QAccessible::installFactory: the interface of every hex view.
    static QAccessibleInterface* Factory(const QString& className, QObject* object);

    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    // The viewport is the view's own drawing surface, not a control: what it holds (a notice) belongs to the
    // view itself.
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;

    // QAccessibleTextInterface: the spoken text, which tells the selection in words rather than as a
    // selection of its own characters.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    [[nodiscard]] int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override;
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] int characterCount() const override;
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    [[nodiscard]] QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleValueInterface
    [[nodiscard]] QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    [[nodiscard]] QVariant maximumValue() const override;
    [[nodiscard]] QVariant minimumValue() const override;
    [[nodiscard]] QVariant minimumStepSize() const override;

private:
    [[nodiscard]] const CHexEditWidget& View() const;
    [[nodiscard]] CHexEditWidget& View();
    [[nodiscard]] QWidgetList Children() const;
};

}  // namespace hexedit
