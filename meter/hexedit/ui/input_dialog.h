#pragma once

// A small dialog around one line of input that the view checks before it closes: the user's mistake is
// shown under the field, and the dialog stays open with the input kept, so that it can be put right.

// Qt
#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace hexedit {

class CInputDialog : public QDialog {
    Q_OBJECT
public:
    void accept() override;

    [[nodiscard]] QString Input() const;
    // The mistake shown, empty while there is none.
    [[nodiscard]] QString Error() const;

protected:
    // `acceptText` names the default button ("Find", "Go To").
    CInputDialog(const QString& title, const QString& prompt, const QString& acceptText, QWidget* parent);

    // What is wrong with the input, or an empty text when the dialog may close.
    [[nodiscard]] virtual QString Check() = 0;

    void SetInput(const QString& text);
    // Room for more controls between the field and the buttons.
    [[nodiscard]] QVBoxLayout& Body() const { return *m_body; }
    void ClearError();

private:
    QLineEdit* m_pInput = nullptr;
    QLabel* m_pError = nullptr;
    QVBoxLayout* m_body = nullptr;
};

}  // namespace hexedit
