#pragma once

// Enter as users of dialog windows know it: on a focused push button it presses that button; anywhere
// else it does what the window does with Enter (its default button, or the main window's closing).

class QDialog;

namespace korvel {

// Lets each push button of `dialog` take Enter while it has the focus. Without it Enter went past a focused
// "Cancel" to the default "OK", which saved what the user meant to drop.
void PressFocusedButtonOnEnter(QDialog* dialog);

}  // namespace korvel
