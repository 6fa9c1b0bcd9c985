#pragma once

// A list box that keeps its entries in alphabetical order as they are added, comparing without regard
// to case (text::CompareIgnoringAsciiCase). An entry goes after those that compare equal to it, so
// entries of equal text keep the order in which they were added (their data tells them apart).

#include <QListWidget>
#include <QString>

namespace dialogs {

class CSortedListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CSortedListBox(QWidget* parent = nullptr);

    // Inserts `text` at its place in the order and returns its row.
    int AddString(const QString& text);
};

}  // namespace dialogs
