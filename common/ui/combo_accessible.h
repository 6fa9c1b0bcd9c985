#pragma once

// A drop-down list (a QComboBox that takes no typing) as a screen reader reads it: its label (the label
// beside it, else its accessible name) and its current choice. Qt's own interface gives the choice only as
// the name, which Orca passes over for the label, and offers no text to read the choice from: Orca then
// says the label and "combo box" and never the choice.

namespace dialogs {

// Makes the interface the one Qt hands out for every drop-down list made from then on; call it before the
// window's lists are first asked for (from the window's constructor). Lists that take typing keep Qt's.
void InstallComboBoxAccessible();

}  // namespace dialogs
