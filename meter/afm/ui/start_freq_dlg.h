#pragma once

// The start frequency dialog that the AFM page's ENTER button opens: the start frequency and the deviation
// in hertz, typed as digits or with a unit ("455k", "10.7 MHz"). OK reads both boxes and hands them to the
// page's check, which sets the sweep from them or says why not; the dialog closes only when both are taken.
// A box takes no character that cannot stand in a frequency: it beeps instead, and what it holds is always
// what was typed.

// Qt
#include <QDialog>

// Standard
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace afm {

class CStartFreqDlg : public QDialog {
    Q_OBJECT
public:
    // Takes the frequencies read on OK, in whole hertz; a message tells the user why they were refused. They
    // come as typed, even beyond 32 bits, for the message to name the generator's own limit.
    using Confirm = std::function<std::optional<std::string>(std::uint64_t startHz, std::uint64_t deviationHz)>;

    CStartFreqDlg(Confirm confirm, QWidget* parent);

    // Shown in the boxes when the dialog opens; read back from them on OK.
    std::uint32_t startHz = 0;
    std::uint32_t deviationHz = 0;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The box's number, or nullopt after telling the user and putting the focus back into the box.
    [[nodiscard]] std::optional<std::uint64_t> ReadHz(int id);

    Confirm m_confirm;
};

}  // namespace afm
