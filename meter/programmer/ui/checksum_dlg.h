#pragma once

// The checksums of the selection (or of the whole image) in a small window of their own, as selectable
// text with a Copy button, so that a value goes into a datasheet, a commit message or a script unretyped.
// It stays open beside the page; asking again shows the checksums of the new selection in it.

// Qt
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace programmer {

class CChecksumDlg : public QDialog {
    Q_OBJECT
public:
    explicit CChecksumDlg(QWidget* parent);

    void SetReport(const QString& report);
    [[nodiscard]] QString Report() const;
    // Puts the whole report on the clipboard.
    void OnCopy();

private:
    QLabel* m_pText = nullptr;
    QPushButton* m_pCopy = nullptr;
};

}  // namespace programmer
