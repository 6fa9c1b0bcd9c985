#pragma once

// The hex view as a screen reader sees it: an editable area named for what it holds ("Chip image" on the
// programmer page), whose value and text are the caret's address and byte and the selection. The view paints
// its bytes itself, so without this a reader finds a nameless empty pane.

// Qt
#include <QAccessibleWidget>
#include <QWidgetList>

class QAccessibleInterface;
class QObject;
class QString;

namespace hexedit {

class CHexEditWidget;

class CHexEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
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

    // QAccessibleTextInterface: the spoken text, with no selection or cursor of its own.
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

private:
    [[nodiscard]] const CHexEditWidget& View() const;
    [[nodiscard]] QWidgetList Children() const;
};

}  // namespace hexedit
