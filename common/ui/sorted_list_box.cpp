#include "common/ui/sorted_list_box.h"

namespace dialogs {

CSortedListBox::CSortedListBox(QWidget* parent) : QListWidget(parent) {}

int CSortedListBox::AddString(const QString& text) {
    // The first entry that sorts after `text`: a binary search over the rows, the upper bound.
    int low = 0;
    int high = count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (QString::compare(item(middle)->text(), text, Qt::CaseInsensitive) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    insertItem(low, text);
    return low;
}

}  // namespace dialogs
