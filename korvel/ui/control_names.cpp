/*
 * Links captions to controls for screen readers. TieCaptions is for fields and needs to run once
 * the controls exist; NameReadouts has to run again after each change of a read-out, as it copies
 * the text then shown.
 */
#include "korvel/ui/control_names.h"

#include "common/ui/dialog_template.h"

#include <QLabel>
#include <QWidget>

namespace korvel {

namespace {

QLabel* CaptionLabel(QWidget* dialog, const char* caption) {
    for (QLabel* label : dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // A label that has an object name is passed over even when its text equals the caption.
        if (label->objectName().isEmpty() && label->text() == QLatin1String(caption)) return label;
    }
    // A caption without a label is logged and its tie left out; the other ties are still made.
    qWarning("No label \"%s\" in %s", caption, qPrintable(dialog->objectName()));
    return nullptr;
}

}  // namespace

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
