#pragma once

// "Setup I2C Memory": the power pins, clock and data pins, write-buffer size and size of an I2C chip,
// with its device address and port masks shown in binary as they follow from the pins.

#include "korvel/ui/chip_setup_dlg.h"

namespace korvel {

class CI2cSetupDlg : public CChipSetupDlg {
    Q_OBJECT
public:
    CI2cSetupDlg(catalogue::CataloguePlaces places, ChipSetupTarget target, QWidget* parent = nullptr);

    catalogue::I2cSettings m_settings;
    QString m_strAddr;
    QString m_strPortWrite;
    QString m_strPortRead;

private:
    void DoDataExchange(CDataExchange& dx) override;
    void ComputeDisplays() override;
    [[nodiscard]] catalogue::BlockResult BuildBlock() const override;
    [[nodiscard]] std::vector<SetupWarning> SizeWarnings() const override;
};

}  // namespace korvel
