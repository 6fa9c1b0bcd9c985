#pragma once

// A list box that keeps its entries in alphabetical order as they are added, comparing without regard
// to case (text::CompareIgnoringAsciiCase). An entry goes after those that compare equal to it, so
// entries of equal text keep the order in which they were added (their data tells them apart).

#include <QListWidget>
#include <QString>

#include <string>
#include <vector>

namespace dialogs {

class CSortedListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CSortedListBox(QWidget* parent = nullptr);

    // Inserts `text` at its place in the order and returns its row.
    int AddString(const QString& text);
    // Adds all `texts` (UTF-8) as AddString would one after another, in one merge, and returns the row of
    // each text in the final list. One by one, every insert in the middle moved the rows after it, and a
    // list of 400,000 chips took seconds that grew with the square of the count.
    std::vector<int> AddStrings(const std::vector<std::string>& texts);
};

}  // namespace dialogs
