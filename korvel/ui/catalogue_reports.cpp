/*
 * Hands Load and Store on to the catalogue access and, on failure, shows a modal message over the
 * parent window before returning false, so that callers need not report it again and only decide
 * whether to go on.
 */
#include "korvel/ui/catalogue_reports.h"

#include "catalogue/data_chips.h"
#include "korvel/core/user_texts.h"

#include <QMessageBox>

namespace korvel {

bool LoadCatalogue(QWidget* parent, CCatalogueAccess& access, catalogue::CDataChips& chips) {
    const catalogue::CatalogueResult result = access.Load(chips);
    if (result) return true;
    QMessageBox::warning(parent, PROGRAM_CAPTION, QString::fromStdString(LoadFailureText(access.File(), result)));
    return false;
}

bool StoreCatalogue(QWidget* parent, const CCatalogueAccess& access, const catalogue::CDataChips& chips) {
    const catalogue::CatalogueResult result = access.Store(chips);
    if (result) return true;
    QMessageBox::warning(parent, PROGRAM_CAPTION, QString::fromStdString(StoreFailureText(result)));
    return false;
}

}  // namespace korvel
