#pragma once

// "Edit string": one line of text to change, no longer than its field shows.

#include <QDialog>
#include <QString>

namespace korvel {

class CEditStringDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEditStringDlg(QWidget* parent = nullptr);

    // Put into the field when the dialog opens; holds the edited text after OK.
    QString m_strText;

    int exec() override;
    void accept() override;
};

}  // namespace korvel
