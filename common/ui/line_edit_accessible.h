#pragma once

// The line edits as a screen reader reads them. Qt 6.4's own interface for a QLineEdit tells each character
// as a text run of its own that ends where it begins; Orca speaks a line edit run by run and drops the last
// character ("49999" for 499999). This one tells the whole text as one run and is otherwise Qt's: the text
// (masked where the edit masks it), the caret, the selection and editing.

// Qt
#include <QAccessibleWidget>

class QLineEdit;

namespace dialogs {

// Every QLineEdit of the program gets the interface below; call once the application exists.
void InstallLineEditAccessible();

class CLineEditAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit CLineEditAccessible(QLineEdit* edit);

    [[nodiscard]] QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    [[nodiscard]] QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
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

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    [[nodiscard]] QLineEdit* Edit() const;
    // What the edit shows: its text, or the mask of it.
    [[nodiscard]] QString Shown() const;
};

}  // namespace dialogs
