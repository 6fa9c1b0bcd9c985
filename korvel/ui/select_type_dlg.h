#pragma once

// "Select Type": the catalogue's type names in type-code order, to pick the type of a new chip or to
// rename a type. The set of types is fixed; renaming is saved with OK, which rewrites the catalogue.

#include "korvel/core/catalogue_access.h"
#include "catalogue/data_chips.h"

#include <QDialog>

#include <filesystem>

namespace korvel {

class CSelectTypeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSelectTypeDlg(catalogue::CataloguePlaces places, QWidget* parent = nullptr);

    // The type chosen when the dialog closed with OK, which is the new chip's type code; -1 for none.
    int m_nSelected = -1;

    void FillTypeList();
    void OnEditType();
    void OnOK();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] int SelectedRow() const;

    CCatalogueAccess m_access;
    catalogue::CDataChips m_chips;
};

}  // namespace korvel
