/*
 * Tells screen readers what the counter page shows, through a factory that Qt asks for an
 * interface to a widget. CreateInterface picks the interface by class name and by the widget's
 * place on the page: containers list their children without the left-out pictures, drawn widgets
 * are named by their current text, and captions act as radio buttons for their CChoiceGroup. The
 * interfaces keep no copy of the page's state but ask the widgets and groups each time.
 * InstallFreqAccessibility has to run before the factory can take effect, and
 * RenewAccessibleInterfaces drops interfaces that were made earlier.
 */
#include "counter/ui/freq_accessible.h"

// Project
#include "counter/ui/choice_group.h"
#include "counter/ui/freq_dlg.h"
#include "counter/ui/reading_chart.h"
#include "counter/ui/spoken_text.h"

// Qt
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

// Standard
#include <functional>

namespace counter {

namespace {

// Set by LeaveOutOfAccessibilityTree and read by CPageAccessible::Children; both must use the same
// name.
constexpr char LEFT_OUT_PROPERTY[] = "accessibleLeftOut";

// The page, or one of its group boxes: its controls, without the pictures that other elements speak for.
class CPageAccessible : public QAccessibleWidget {
public:
    explicit CPageAccessible(QWidget* page) : QAccessibleWidget(page, QAccessible::Client) {}

    // childCount, child and indexOfChild all go through Children, so an index means the same
    // widget in each of them as long as the page does not change in between.
    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QWidgetList children = Children();
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // A child without a widget casts to null, which is not in the list, so the answer is -1.
        return child ? static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

protected:
    CPageAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

private:
    // As Qt lists a widget's children, less those left out.
    QWidgetList Children() const {
        QWidgetList children;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            // Windows and menus are not part of the page's surface, and a focus frame is only
            // decoration; listing them would add elements with nothing to tell.
            if (!child || child->isWindow() || qobject_cast<QFocusFrame*>(child) || qobject_cast<QMenu*>(child) ||
                child->property(LEFT_OUT_PROPERTY).toBool())
                continue;
            children.append(child);
        }
        return children;
    }
};

// A group box of the page, named by its title, that holds choices whose lamps are left out.
class CGroupAccessible : public CPageAccessible {
public:
    explicit CGroupAccessible(QGroupBox* box) : CPageAccessible(box, QAccessible::Grouping) {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? static_cast<const QGroupBox*>(object())->title()
                                         : CPageAccessible::text(kind);
    }
};

// A widget named by what it shows at the moment of asking: the reading laid over the digits, the
// statistics, the chart's summary. Nothing is made until a screen reader asks.
class CShownTextAccessible : public QAccessibleWidget {
public:
    // The name function is run on each request for the name, so it must stay callable for as long
    // as the interface lives; the ones made below capture the widget itself.
    CShownTextAccessible(QWidget* widget, QAccessible::Role role, std::function<QString()> name)
        : QAccessibleWidget(widget, role), m_name(std::move(name)) {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? m_name() : QAccessibleWidget::text(kind);
    }

private:
    std::function<QString()> m_name;
};

// A choice's caption, standing for the lamp and caption together.
class CChoiceAccessible : public QAccessibleWidget {
public:
    CChoiceAccessible(QLabel* caption, const CChoiceGroup* group, int index)
        : QAccessibleWidget(caption, QAccessible::RadioButton), m_group(group), m_index(index) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return static_cast<const QLabel*>(object())->text();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // Before the first ShowChosen the group's Chosen is -2, which matches no index, so no
        // choice is reported as checked.
        state.checked = m_group->Chosen() == m_index;
        return state;
    }
    QRect rect() const override {
        const QWidget* caption = widget();
        // ChoiceRect answers in the coordinates of the caption's parent, so that parent, not the
        // caption, maps the corner to the screen.
        const QRect inParent = m_group->ChoiceRect(m_index);
        return {caption->parentWidget()->mapToGlobal(inParent.topLeft()), inParent.size()};
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Goes the same way as a click, so the page reacts alike and the checked state changes
        // once the group is shown the new choice.
        if (action == pressAction())
            m_group->Choose(m_index);
        else
            QAccessibleWidget::doAction(action);
    }

private:
    const CChoiceGroup* m_group;
    int m_index;
};

// Qt calls this with the object's class name and, if nothing comes back, with those of its base
// classes in turn. Returning nullptr therefore leaves a widget to Qt's own interface.
QAccessibleInterface* CreateInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(CFreqDlg::staticMetaObject.className()))
        return new CPageAccessible(static_cast<QWidget*>(object));
    // The factory serves the whole application, so only group boxes directly on the counter page
    // are taken over.
    if (className == QLatin1String("QGroupBox") && qobject_cast<CFreqDlg*>(object->parent()))
        return new CGroupAccessible(static_cast<QGroupBox*>(object));
    if (className == QLatin1String(CSpokenText::staticMetaObject.className())) {
        auto* text = static_cast<CSpokenText*>(object);
        return new CShownTextAccessible(text, QAccessible::StaticText, [text] { return text->Text(); });
    }
    if (className == QLatin1String(CReadingChart::staticMetaObject.className())) {
        auto* chart = static_cast<CReadingChart*>(object);
        return new CShownTextAccessible(chart, QAccessible::Chart, [chart] { return chart->Summary(); });
    }
    if (className == QLatin1String("QLabel")) {
        // The page owns the choice groups; a caption lies in the group box that frames its group.
        for (const QObject* holder = object->parent(); holder; holder = holder->parent()) {
            // Looking at direct children only, the climb from the caption checks each ancestor's
            // own groups; labels that are no group's caption fall through to nullptr.
            for (const CChoiceGroup* group : holder->findChildren<CChoiceGroup*>(Qt::FindDirectChildrenOnly)) {
                if (const int index = group->IndexOfCaption(object); index >= 0)
                    return new CChoiceAccessible(static_cast<QLabel*>(object), group, index);
            }
        }
    }
    return nullptr;
}

}  // namespace

void InstallFreqAccessibility() {
    // The static's initializer runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&CreateInterface);
        return true;
    }();
    (void)installed;
}

// Qt keeps an interface once it is made, so one created before the factory was installed or before
// the choice groups existed would stay in use. Deleting it makes the next query build a new one
// through the factory.
void RenewAccessibleInterfaces(QWidget* page) {
    QList<QWidget*> widgets = page->findChildren<QWidget*>();
    // findChildren does not include the page itself.
    widgets.prepend(page);
    for (QWidget* widget : widgets) {
        // The query makes an interface where there was none; that one is deleted as well.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

// The property is read whenever the children are listed, so this also works after the page's
// interface has been made.
void LeaveOutOfAccessibilityTree(QWidget* picture) { picture->setProperty(LEFT_OUT_PROPERTY, true); }

}  // namespace counter
