#include "common/ui/dialog_template.h"

#include "common/ui/arrow_spin.h"
#include "common/ui/bitmap_button.h"
#include "common/dialog_units.h"
#include "common/ui/picture.h"
#include "common/ui/sorted_list_box.h"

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
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <algorithm>
#include <utility>
#include <vector>

namespace dialogs {

namespace {

// Labels this high hold one line of text.
constexpr int kOneLineHeight = 10;

QRect PixelRect(const ControlTemplate& control) {
    return {DluToPixelsX(control.x), DluToPixelsY(control.y), DluToPixelsX(control.cx), DluToPixelsY(control.cy)};
}

// Refuses an edit that would make the text wider than the field, so the text never scrolls out of view.
class CFitWidthValidator : public QValidator {
public:
    explicit CFitWidthValidator(QLineEdit* edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString& input, int&) const override {
        return m_edit->fontMetrics().horizontalAdvance(input) <= Room() ? Acceptable : Invalid;
    }

private:
    // The width the line edit draws text in: its contents less the frame, the text margins, the small
    // margin it keeps on either side and the cursor.
    [[nodiscard]] int Room() const {
        constexpr int kSideMargin = 2;
        constexpr int kCursorWidth = 1;
        QStyleOptionFrame option;
        option.initFrom(m_edit);
        option.rect = m_edit->rect();
        if (m_edit->hasFrame())
            option.lineWidth = m_edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_edit);
        const QRect contents = m_edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_edit);
        return contents.marginsRemoved(m_edit->textMargins()).width() - 2 * kSideMargin - kCursorWidth;
    }

    QLineEdit* m_edit;
};

// The dialog font is wider than the one the layouts were drawn for, so a caption that fills its room there
// can run into its neighbour or be cut here; it is condensed just enough to fit its room instead.
void CondenseToFit(QWidget* control, const QString& text, const QRect& room, int alignment) {
    constexpr int kNarrowest = 75;  // percent of the normal width; narrower becomes hard to read
    // The room the text's ink takes, a glyph's overhang past its advance included.
    const auto needed = [&](const QFont& font) {
        return QFontMetrics(font).boundingRect(room, alignment | Qt::TextSingleLine, text).width();
    };
    const int width = needed(control->font());
    if (width <= room.width()) return;
    QFont font = control->font();
    for (int stretch = 100 * room.width() / width; stretch >= kNarrowest; --stretch) {
        font.setStretch(stretch);
        if (needed(font) <= room.width()) break;
    }
    control->setFont(font);
}

void CondenseToFit(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        CondenseToFit(label, label->text(), label->contentsRect(), int(label->alignment()));
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        CondenseToFit(box, QString(box->text()).remove('&'), room, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

QWidget* CreateWidget(QWidget* parent, const ControlTemplate& control, QButtonGroup*& radioGroup,
                      const CustomControlFactory& makeCustom) {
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
        label->setWordWrap(!(control.flags & (kAutoSize | kFitText)) && control.cy > kOneLineHeight);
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
    case ControlKind::LineEdit: {
        auto* edit = new QLineEdit(text, parent);
        if (control.flags & kNoAutoScroll) edit->setValidator(new CFitWidthValidator(edit));
        return edit;
    }
    case ControlKind::NumberEdit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        return edit;
    }
    case ControlKind::ListBox:
    case ControlKind::SortedListBox: {
        auto* list = control.kind == ControlKind::SortedListBox ? new CSortedListBox(parent) : new QListWidget(parent);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return list;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::Picture: {
        auto* picture = new QLabel(parent);
        picture->setPixmap(LoadPicture(text));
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
    case ControlKind::ArrowSpin:
        return new CArrowSpin(parent);
    case ControlKind::VerticalTrackBar: {
        auto* slider = new QSlider(Qt::Vertical, parent);
        // Minimum at the top, and Up moves the thumb up, as on a track bar.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
        slider->setTickPosition(QSlider::TicksLeft);
        slider->setTickInterval(1);
        return slider;
    }
    case ControlKind::Custom:
        return makeCustom ? makeCustom(control, parent) : new QWidget(parent);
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

void BuildControls(QWidget* parent, std::span<const ControlTemplate> controls, const CustomControlFactory& makeCustom) {
    QButtonGroup* radioGroup = nullptr;
    // The group boxes so far that hold their choices, with their frames in the parent's pixels.
    std::vector<std::pair<QWidget*, QRect>> holders;
    for (const ControlTemplate& control : controls) {
        QRect rect = PixelRect(control);
        QWidget* holder = parent;
        for (auto group = holders.rbegin(); group != holders.rend(); ++group) {
            if (!group->second.contains(rect)) continue;
            holder = group->first;
            rect.translate(-group->second.topLeft());
            break;
        }
        QWidget* widget = CreateWidget(holder, control, radioGroup, makeCustom);
        if (control.id >= 0) widget->setObjectName(ResourceName(control.id));
        if (control.kind == ControlKind::GroupBox && (control.flags & kHoldsChoices) && holder == parent)
            holders.emplace_back(widget, rect);
        if (control.kind == ControlKind::BitmapButton || control.kind == ControlKind::Picture) {
            widget->move(rect.topLeft());  // pictures keep their own size
            widget->resize(widget->sizeHint());
        } else if (control.flags & kAutoSize) {
            widget->adjustSize();
            widget->move(rect.topLeft());
        } else if (control.kind == ControlKind::Label && control.cy <= kOneLineHeight && !(control.flags & kFitText)) {
            // A one-line label keeps to one line: where this font runs wider than the layout's, the label
            // grows to the right rather than wrapping out of sight.
            widget->setGeometry(rect);
            widget->resize(std::max(rect.width(), widget->sizeHint().width()), rect.height());
        } else {
            widget->setGeometry(rect);
        }
        if (control.flags & kFitText) CondenseToFit(widget);
        widget->setEnabled(!(control.flags & kDisabled));
        if (control.accessibleName) widget->setAccessibleName(QString::fromUtf8(control.accessibleName));
    }
}

QWidget* Control(const QWidget* parent, int id) {
    const QString name = ResourceName(id);
    if (auto* control = parent->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly)) return control;
    for (const QGroupBox* group : parent->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        if (auto* control = group->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly)) return control;
    }
    return nullptr;
}

QString ResourceName(int id) { return QString::number(id); }

}  // namespace dialogs

namespace dialogs {

QIcon ProgramIcon(const QString& base) {
    // Each with its drawings at two and three times the size, for screens of a higher pixel ratio: Qt never
    // enlarges an icon, and would otherwise show the small drawing there.
    QIcon icon;
    for (const int factor : {1, 2, 3}) {
        const QString suffix = factor == 1 ? QString() : QString("@%1x").arg(factor);
        icon.addFile(base + suffix + ".png", QSize(32, 32) * factor);
        icon.addFile(base + "-16" + suffix + ".png", QSize(16, 16) * factor);
    }
    return icon;
}

}  // namespace dialogs
