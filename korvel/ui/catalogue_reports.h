#pragma once

// Loading and storing the catalogue for a window, telling the user when the file cannot be read or a
// change does not reach it.

#include "korvel/core/catalogue_access.h"

class QWidget;

namespace catalogue {
class CDataChips;
}

namespace korvel {

// False, after a message naming the file and what is wrong with it, when the file cannot be read.
bool LoadCatalogue(QWidget* parent, CCatalogueAccess& access, catalogue::CDataChips& chips);

// False, after a message with the reason, when the catalogue was not written.
bool StoreCatalogue(QWidget* parent, const CCatalogueAccess& access, const catalogue::CDataChips& chips);

}  // namespace korvel
