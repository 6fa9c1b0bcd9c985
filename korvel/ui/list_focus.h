#pragma once

// A list that tells a screen reader the entry it is on each time it takes the focus, not only the list.

class QListWidget;

namespace korvel {

// When `list` takes the focus, its current entry is announced as the focused one once the list itself has
// been. Qt tells the entry first and the list after it, so that a screen reader spoke "Chips. List with 19
// items." and never the chip that Enter would then act on.
void NameCurrentEntryOnFocus(QListWidget* list);

}  // namespace korvel
