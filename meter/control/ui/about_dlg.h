/*
 * Declares a modal-capable Qt dialog that can take a parent window.
 */
#pragma once

#include <QDialog>

namespace control {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace control
