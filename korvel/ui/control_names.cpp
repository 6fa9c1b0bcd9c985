#include "korvel/ui/control_names.h"

#include "common/ui/dialog_template.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace korvel {

namespace {

QLabel* CaptionLabel(QWidget* dialog, const char* caption) {
    for (QLabel* label : dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->objectName().isEmpty() && label->text() == QLatin1String(caption)) return label;
    }
    qWarning("No label \"%s\" in %s", caption, qPrintable(dialog->objectName()));
    return nullptr;
}

}  // namespace

void CondenseCaption(QCheckBox* box) {
    constexpr int kNarrowest = 75;  // percent of the normal width; narrower becomes hard to read
    QStyleOptionButton option;
    option.initFrom(box);
    const int room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
    const int width = box->fontMetrics().horizontalAdvance(box->text());
    if (width <= room) return;
    QFont font = box->font();
    for (int stretch = 100 * room / width; stretch >= kNarrowest; --stretch) {
        font.setStretch(stretch);
        if (QFontMetrics(font).horizontalAdvance(box->text()) <= room) break;
    }
    box->setFont(font);
}

void TieCaptions(QWidget* dialog, std::span<const CaptionOf> ties) {
    for (const CaptionOf& tie : ties) {
        if (QLabel* label = CaptionLabel(dialog, tie.caption)) label->setBuddy(dialogs::Control(dialog, tie.id));
    }
}

void NameReadouts(QWidget* dialog, std::span<const CaptionOf> readouts) {
    for (const CaptionOf& readout : readouts) {
        auto* shown = dialogs::ControlAs<QLabel>(dialog, readout.id);
        if (!shown) continue;
        const QString name = QStringLiteral("%1 %2").arg(QLatin1String(readout.caption), shown->text());
        if (shown->accessibleName() != name) shown->setAccessibleName(name);
    }
}

}  // namespace korvel
