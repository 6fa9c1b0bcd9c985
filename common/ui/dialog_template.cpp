#include "dialog_template.h"

#include "bitmap_button.h"
#include "dialog_units.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace dialogs {

namespace {

// Labels this high hold one line of text.
constexpr int kOneLineHeight = 10;

QRect PixelRect(const ControlTemplate& control) {
    return {DluToPixelsX(control.x), DluToPixelsY(control.y), DluToPixelsX(control.cx), DluToPixelsY(control.cy)};
}

QWidget* CreateWidget(QWidget* parent, const ControlTemplate& control, QButtonGroup*& radioGroup) {
    const QString text = QString::fromUtf8(control.text ? control.text : "");
    if (control.kind != ControlKind::RadioButton) radioGroup = nullptr;
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        auto* button = new QPushButton(text, parent);
        button->setAutoDefault(false);
        button->setDefault(control.kind == ControlKind::DefaultPushButton);
        return button;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(!(control.flags & kAutoSize) && control.cy > kOneLineHeight);
        return label;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(text, parent);
        if (!radioGroup) {
            radioGroup = new QButtonGroup(parent);
            radioGroup->setObjectName("group" + ResourceName(control.id));
        }
        radioGroup->addButton(radio);
        return radio;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::LineEdit:
        return new QLineEdit(text, parent);
    case ControlKind::NumberEdit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        return edit;
    }
    case ControlKind::ListBox:
    case ControlKind::SortedListBox: {
        auto* list = new QListWidget(parent);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        list->setSortingEnabled(control.kind == ControlKind::SortedListBox);
        return list;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::Picture: {
        auto* picture = new QLabel(parent);
        picture->setPixmap(QPixmap(text));
        return picture;
    }
    case ControlKind::Frame: {
        auto* frame = new QWidget(parent);
        frame->setAutoFillBackground(true);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, QColor(text));
        frame->setPalette(palette);
        return frame;
    }
    case ControlKind::BitmapButton: {
        auto* button = new CBitmapButton(parent);
        button->LoadBitmaps(text, (control.flags & kDisabledPicture) != 0);
        return button;
    }
    }
    return nullptr;
}

}  // namespace

QFont DialogFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    return font;
}

void ApplyDialogFont(QWidget* widget) { widget->setFont(DialogFont()); }

void BuildDialog(QDialog* dialog, const DialogTemplate& layout) {
    dialog->setWindowTitle(QString::fromUtf8(layout.caption));
    dialog->setObjectName(ResourceName(layout.id));
    ApplyDialogFont(dialog);
    dialog->setFixedSize(DluToPixelsX(layout.cx), DluToPixelsY(layout.cy));
    BuildControls(dialog, layout.controls);
}

void BuildControls(QWidget* parent, std::span<const ControlTemplate> controls) {
    QButtonGroup* radioGroup = nullptr;
    for (const ControlTemplate& control : controls) {
        QWidget* widget = CreateWidget(parent, control, radioGroup);
        if (control.id >= 0) widget->setObjectName(ResourceName(control.id));
        const QRect rect = PixelRect(control);
        if (control.kind == ControlKind::BitmapButton || control.kind == ControlKind::Picture) {
            widget->move(rect.topLeft());  // pictures keep their own size
            widget->resize(widget->sizeHint());
        } else if (control.flags & kAutoSize) {
            widget->adjustSize();
            widget->move(rect.topLeft());
        } else if (control.kind == ControlKind::Label && control.cy <= kOneLineHeight) {
            // A one-line label keeps to one line: where this font runs wider than the layout's, the label
            // grows to the right rather than wrapping out of sight.
            widget->setGeometry(rect);
            widget->resize(std::max(rect.width(), widget->sizeHint().width()), rect.height());
        } else {
            widget->setGeometry(rect);
        }
        widget->setEnabled(!(control.flags & kDisabled));
    }
}

QWidget* Control(const QWidget* parent, int id) {
    return parent->findChild<QWidget*>(ResourceName(id), Qt::FindDirectChildrenOnly);
}

QString ResourceName(int id) { return QString::number(id); }

}  // namespace dialogs
