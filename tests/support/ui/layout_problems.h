#pragma once

// What a user would see wrong in a window laid out at the screen's scale: a control that reaches out of it,
// a text cut off by its control or touching the window's edge.

// Project
#include "common/ui/bitmap_button.h"

// Qt
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QWidget>

namespace support {

inline QString Describe(const QWidget* widget) {
    const QString name = widget->objectName().isEmpty() ? QString("-") : widget->objectName();
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) text = group->title();
    return QString("%1 %2 \"%3\"").arg(widget->metaObject()->className(), name, text.left(30));
}

inline QString Text(const QRect& rect) {
    return QString("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

inline QRect InWindow(const QWidget* widget, const QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Where the text of a text control is drawn, in the control's coordinates; empty for a control without text.
inline QRect TextArea(const QWidget* widget, QString& text, int& flags) {
    flags = Qt::AlignLeft | Qt::AlignTop;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
        text = label->text();
        flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const int margin = label->margin() + (label->indent() > 0 ? label->indent() : 0);
        return label->contentsRect().adjusted(margin, label->margin(), -margin, -label->margin());
    }
    if (qobject_cast<const dialogs::CBitmapButton*>(widget)) return {};
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (button->text().isEmpty()) return {};
        text = QString(button->text()).remove('&');
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QStyle::SubElement element = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
        if (qobject_cast<const QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
        flags = element == QStyle::SE_PushButtonContents ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
        return button->style()->subElementRect(element, &option, button);
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        if (group->title().isEmpty()) return {};
        text = QString(group->title()).remove('&');
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The title may take the group's width less its frame on either side.
        const QRect frame = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group);
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        return QRect(label.left(), label.top(), frame.right() - label.left() - 4, label.height());
    }
    return {};
}

// What a user would see wrong in `window`: a visible control that reaches out of it, a text cut off by its
// control or touching the window's edge.
inline QStringList LayoutProblems(const QWidget* window) {
    QStringList problems;
    const QRect bounds = window->rect();
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->isWindow()) continue;
        const QRect placed = InWindow(widget, window);
        if (!bounds.contains(placed)) {
            problems << QString("%1 at %2 leaves the window").arg(Describe(widget), Text(placed));
            continue;
        }
        QString text;
        int flags = 0;
        const QRect area = TextArea(widget, text, flags);
        if (area.isNull()) continue;
        const QFontMetrics metrics = widget->fontMetrics();
        const QRect needed = metrics.boundingRect(area, flags, text);
        if (!area.contains(needed)) {
            problems << QString("%1 needs %2, has %3").arg(Describe(widget), Text(needed), Text(area));
            continue;
        }
        // The text itself keeps a pixel of air to the window's edge.
        const QRect drawn(widget->mapTo(window, needed.topLeft()), needed.size());
        if (!bounds.adjusted(1, 1, -1, -1).contains(drawn))
            problems << QString("%1 touches the window's edge").arg(Describe(widget));
    }
    return problems;
}

}  // namespace support
