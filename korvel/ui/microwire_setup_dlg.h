#pragma once

// "Setup Microwire Memory": the power pins, the four signal pins, the address bit count and size of a
// Microwire chip of one of the three Microwire types, with its port masks shown in binary and the word
// width of its type as a check box the user cannot change.

#include "korvel/ui/chip_setup_dlg.h"

namespace korvel {

class CMicrowireSetupDlg : public CChipSetupDlg {
    Q_OBJECT
public:
    // `typeCode` is the new chip's chosen type or the existing chip's own; it is kept on every save.
    CMicrowireSetupDlg(catalogue::CataloguePlaces places, ChipSetupTarget target, int typeCode, QWidget* parent = nullptr);

    catalogue::MicrowireSettings m_settings;
    bool m_b16Bits = false;
    QString m_strPortWrite;
    QString m_strPortRead;

private:
    void DoDataExchange(CDataExchange& dx) override;
    void ComputeDisplays() override;
    [[nodiscard]] catalogue::BlockResult BuildBlock() const override;
    [[nodiscard]] std::vector<SetupWarning> SizeWarnings() const override;

    int m_nTypeCode;
};

}  // namespace korvel
