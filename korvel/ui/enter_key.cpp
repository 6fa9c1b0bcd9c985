#include "korvel/ui/enter_key.h"

#include <QDialog>
#include <QPushButton>

namespace korvel {

void PressFocusedButtonOnEnter(QDialog* dialog) {
    // An auto-default button becomes the window's default while it has the focus, and hands that back to
    // the button marked default when the focus leaves it.
    for (QPushButton* button : dialog->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        button->setAutoDefault(true);
}

}  // namespace korvel
