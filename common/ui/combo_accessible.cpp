#include "common/ui/combo_accessible.h"

// Qt
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace dialogs {

namespace {

// The list's current choice as a read-only text; the list of choices as its one child, as
// in Qt's own interface, so that the opened list reads as before.
class CComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        // Named as the window names it, where it does (a list without a label beside it); else by its choice.
        if (kind == QAccessible::Name && !Box()->accessibleName().isEmpty()) return Box()->accessibleName();
        if (kind == QAccessible::Name || kind == QAccessible::Value) return Choice();
        return QAccessibleWidget::text(kind);
    }
    [[nodiscard]] int childCount() const override { return 1; }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == Box()->view() ? 0 : -1;
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = Box()->view()->isVisible();
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) return QAccessibleWidget::doAction(action);
        if (Box()->view()->isVisible())
            Box()->hidePopup();
        else
            Box()->showPopup();
    }

    // The choice as text: nothing to select, no caret to move.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    [[nodiscard]] int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    [[nodiscard]] int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    [[nodiscard]] QString text(int start, int end) const override { return Choice().mid(start, end - start); }
    [[nodiscard]] int characterCount() const override { return static_cast<int>(Choice().size()); }
    [[nodiscard]] QRect characterRect(int) const override { return {}; }
    [[nodiscard]] int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // One run of plain text over the whole choice: a reader that reads by runs reads all of it.
    [[nodiscard]] QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    [[nodiscard]] QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
    [[nodiscard]] QString Choice() const { return Box()->currentText(); }
};

QAccessibleInterface* ComboBoxFactory(const QString& className, QObject* object) {
    if (!object || className != QLatin1String("QComboBox")) return nullptr;
    auto* box = static_cast<QComboBox*>(object);
    return box->isEditable() ? nullptr : new CComboBoxAccessible(box);
}

}  // namespace

void InstallComboBoxAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(&ComboBoxFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace dialogs
