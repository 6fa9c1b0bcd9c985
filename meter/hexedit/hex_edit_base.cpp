/*
 * Passes a new client size to the model before updating the scroll bars.
 */
#include "hexedit/hex_edit_base.h"

namespace hexedit {

void CHexEditBase::Resize(int clientWidth, int clientHeight) {
    m_model.Resize(clientWidth, clientHeight);
    m_scrollBars.Update();
}

}  // namespace hexedit
