#pragma once

// What the two setup dialogs share: the power pins laid out like an 8-pin chip, the chip's name, the
// catalogue as it was when the dialog opened, and the steps of opening, recalculating and saving. Each
// dialog adds its own fields, their transfer order, its read-outs and its block.

#include "catalogue/block_rules.h"
#include "korvel/core/catalogue_access.h"
#include "korvel/core/setup_warnings.h"
#include "korvel/ui/control_names.h"
#include "catalogue/data_chips.h"

#include <QDialog>
#include <QString>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dialogs {
struct DialogTemplate;
}

namespace korvel {

class CDataExchange;

// The chip a setup dialog edits, as its caller names it.
struct ChipSetupTarget {
    bool bNewChip = true;
    int nChipIndex = -1;  // an existing chip's index; a new chip gets the index after the last
    std::string name;     // an existing chip's name as stored
};

class CChipSetupDlg : public QDialog {
    Q_OBJECT
public:
    [[nodiscard]] int ChipIndex() const { return m_nChipIndex; }

    void RecalcDisplays();
    void OnPowerPin();
    void OnDataPinChange();
    void OnOK();

    // Check box of power pin 1..8: the left row holds pins 1 to 4 downwards, the right row 8 to 5.
    [[nodiscard]] static int PowerPinId(int pin);

protected:
    // `readouts` names the display-only values by their captions.
    CChipSetupDlg(catalogue::CataloguePlaces places, ChipSetupTarget target, const dialogs::DialogTemplate& layout,
                  std::span<const CaptionOf> readouts, QWidget* parent);

    // The first steps of opening: the name into its field, the catalogue loaded and, for a new chip, its
    // empty entry added. Gives the block of the chip being edited; nothing for a new chip.
    [[nodiscard]] std::optional<catalogue::ChipParams> OpenCatalogue();
    // The last step of opening: the fields into the controls, then the read-outs.
    void ShowFields();

    bool UpdateData(bool bSaveAndValidate);
    void ExchangePowerPins(CDataExchange& dx, std::uint8_t& powerMask);

    virtual void DoDataExchange(CDataExchange& dx) = 0;
    virtual void ComputeDisplays() = 0;
    [[nodiscard]] virtual catalogue::BlockResult BuildBlock() const = 0;
    // What the dialog's own fields say against each other (the size against the address bits or the page).
    [[nodiscard]] virtual std::vector<SetupWarning> SizeWarnings() const = 0;

    QString m_strName;

private:
    // The name to store: the bytes the chip had when the user left its text alone, so that a name in
    // another encoding survives an edit of the pins.
    [[nodiscard]] std::string NameToStore() const;
    // Shows the warnings and asks whether to save all the same; on No the focus goes to the field of the
    // first warning.
    [[nodiscard]] bool WarningsAccepted(const std::vector<SetupWarning>& warnings);
    void FocusField(int id);

    CCatalogueAccess m_access;
    catalogue::CDataChips m_chips;
    ChipSetupTarget m_target;
    std::span<const CaptionOf> m_readouts;
    int m_nChipIndex = -1;
};

}  // namespace korvel
