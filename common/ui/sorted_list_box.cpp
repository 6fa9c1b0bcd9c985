#include "common/ui/sorted_list_box.h"

// Project
#include "common/ascii_case.h"

// Standard
#include <string>

namespace dialogs {

CSortedListBox::CSortedListBox(QWidget* parent) : QListWidget(parent) {}

int CSortedListBox::AddString(const QString& text) {
    // The first entry that sorts after `text`: a binary search over the rows, the upper bound. The order is
    // the window-free one that lists built without a window use too, on the names' UTF-8 bytes.
    const std::string added = text.toStdString();
    int low = 0;
    int high = count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (text::CompareIgnoringAsciiCase(item(middle)->text().toStdString(), added) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    insertItem(low, text);
    return low;
}

}  // namespace dialogs
