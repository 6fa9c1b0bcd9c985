#include "common/ui/sorted_list_box.h"

// Project
#include "common/ascii_case.h"

// Standard
#include <algorithm>
#include <cstddef>
#include <numeric>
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

std::vector<int> CSortedListBox::AddStrings(const std::vector<std::string>& texts) {
    const auto before = [](const std::string& left, const std::string& right) {
        return text::CompareIgnoringAsciiCase(left, right) < 0;
    };
    // The rows already there are taken out (from the end, which moves nothing) and merged back with the
    // new ones, which a stable sort keeps in their given order among equals: that is where AddString one
    // by one would have put each.
    std::vector<QListWidgetItem*> existing(static_cast<std::size_t>(count()));
    for (std::size_t row = existing.size(); row-- > 0;) existing[row] = takeItem(static_cast<int>(row));
    std::vector<std::string> existingTexts;
    existingTexts.reserve(existing.size());
    for (const QListWidgetItem* item : existing) existingTexts.push_back(item->text().toStdString());

    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t left, std::size_t right) { return before(texts[left], texts[right]); });

    std::vector<int> rows(texts.size());
    std::size_t old = 0;
    for (const std::size_t added : order) {
        // Entries that compare equal keep the older one first.
        while (old < existing.size() && !before(texts[added], existingTexts[old])) addItem(existing[old++]);
        rows[added] = count();
        addItem(QString::fromStdString(texts[added]));
    }
    while (old < existing.size()) addItem(existing[old++]);
    return rows;
}

}  // namespace dialogs
