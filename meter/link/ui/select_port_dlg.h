#pragma once

// The port selection: four radio buttons, COM1 to COM4, in one group.

#include <QDialog>

namespace commlink {

class CSelectPort : public QDialog {
    Q_OBJECT
public:
    explicit CSelectPort(QWidget* parent = nullptr);

    // 0 to 3 for COM1 to COM4, -1 for none; exchanged with the radio group when the dialog opens and on OK.
    int m_nSelection = -1;

    int exec() override;
    void accept() override;
};

}  // namespace commlink
