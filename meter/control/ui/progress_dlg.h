#pragma once

// The small modeless window that shows how far a transfer has come. While it is open its owner is
// disabled; it offers no way to cancel, and Enter, Esc and the close keys do nothing.

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;

namespace control {

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    CProgressDlg() = default;
    ~CProgressDlg() override;

    // Disables `owner` (when it is enabled) and shows the window at the top-left of the owner's client
    // area. False when the window could not be made; the owner is then enabled again.
    bool Open(QWidget* owner);
    void Close();
    void SetLabel(const QString& text);
    void SetLimits(int lower, int upper);
    // Lets the window thread handle what is waiting (so the windows stay painted), then moves the bar
    // and the percentage.
    void SetPosition(int position);

    [[nodiscard]] bool IsOpen() const { return m_bOpen; }

public slots:
    void accept() override {}
    void reject() override {}

private:
    void ApplyRange(int position);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int m_nLower = 0;
    int m_nUpper = 100;
    QPointer<QWidget> m_pOwner;
    // The control that had the focus in the owner's window: disabling the window takes the focus from it,
    // and it gets it back when the window is enabled again.
    QPointer<QWidget> m_pOwnerFocus;
    bool m_bOwnerDisabled = false;
    bool m_bOpen = false;
    QProgressBar* m_pBar = nullptr;
    QLabel* m_pLabel = nullptr;
    QLabel* m_pPercent = nullptr;
};

}  // namespace control
