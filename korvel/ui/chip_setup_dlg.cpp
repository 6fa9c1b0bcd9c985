#include "korvel/ui/chip_setup_dlg.h"

#include "korvel/ui/catalogue_reports.h"
#include "korvel/ui/data_exchange.h"
#include "korvel/ui/enter_key.h"
#include "common/ui/dialog_template.h"
#include "korvel/core/user_texts.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace korvel {

namespace {

using dialogs::ControlKind;

// The derived dialog's layout has to give its name and size fields these numbers, as FocusField
// looks them up here.
constexpr int ID_NAME = 1016;
constexpr int ID_LENGTH = 1020;

constexpr dialogs::ControlTemplate kPowerPinControls[] = {
    {-1, ControlKind::GroupBox, "Power Pins", 7, 7, 53, 62},
    {1004, ControlKind::CheckBox, "1", 13, 17, 20, 10},
    {1005, ControlKind::CheckBox, "2", 13, 29, 20, 10},
    {1006, ControlKind::CheckBox, "3", 13, 41, 20, 10},
    {1007, ControlKind::CheckBox, "4", 13, 53, 20, 10},
    {1008, ControlKind::CheckBox, "8", 38, 17, 20, 10},
    {1009, ControlKind::CheckBox, "7", 38, 29, 20, 10},
    {1010, ControlKind::CheckBox, "6", 38, 41, 20, 10},
    {1011, ControlKind::CheckBox, "5", 38, 53, 20, 10},
};

}  // namespace

CChipSetupDlg::CChipSetupDlg(catalogue::CataloguePlaces places, ChipSetupTarget target,
                             const dialogs::DialogTemplate& layout, std::span<const CaptionOf> readouts,
                             QWidget* parent)
    : QDialog(parent), m_access(std::move(places)), m_target(std::move(target)), m_readouts(readouts) {
    // The pins come first, so that they also come first when the user moves through the window with Tab.
    dialogs::BuildControls(this, kPowerPinControls);
    dialogs::BuildDialog(this, layout);
    for (int pin = catalogue::PIN_FIRST; pin <= catalogue::PIN_LAST; ++pin) {
        // The box shows only the pin's number, placed like the pin on the chip; a listener needs the words.
        dialogs::Control(this, PowerPinId(pin))->setAccessibleName(QStringLiteral("Power pin %1").arg(pin));
        connect(dialogs::ControlAs<QAbstractButton>(this, PowerPinId(pin)), &QAbstractButton::clicked, this,
                &CChipSetupDlg::OnPowerPin);
    }
    connect(dialogs::ControlAs<QPushButton>(this, 1), &QPushButton::clicked, this, &CChipSetupDlg::OnOK);
    connect(dialogs::ControlAs<QPushButton>(this, 2), &QPushButton::clicked, this, &CChipSetupDlg::reject);
    PressFocusedButtonOnEnter(this);
}

// Follows the numbering of the template, which runs down the left row and then down the right:
// pins 1 to 4 are 1004 to 1007, pin 8 is 1008 and pin 5 is 1011.
int CChipSetupDlg::PowerPinId(int pin) { return pin <= 4 ? 1003 + pin : 1016 - pin; }

std::optional<catalogue::ChipParams> CChipSetupDlg::OpenCatalogue() {
    m_strName = QString::fromUtf8(m_target.name);
    (void)LoadCatalogue(this, m_access, m_chips);
    if (m_target.bNewChip) {
        // The new chip's empty entry is added to the copy in memory only, so that saving can treat
        // it like an existing one. With 12 chips loaded it becomes the 13th, at index 12;
        // cancelling drops it with the dialog.
        m_chips.AddEmpty();
        m_nChipIndex = m_chips.GetCount() - 1;
        return std::nullopt;
    }
    m_nChipIndex = m_target.nChipIndex;
    // GetParams also hands out the name, which is not used here because the name field was filled
    // from the target.
    std::string ignored;
    const catalogue::ChipParams* params = m_chips.GetParams(m_nChipIndex, ignored);
    // The chip may have gone from the file since the caller listed it; its fields then read as zero.
    return params ? *params : catalogue::ChipParams{};
}

void CChipSetupDlg::ShowFields() {
    UpdateData(false);
    RecalcDisplays();
}

bool CChipSetupDlg::UpdateData(bool bSaveAndValidate) {
    using Direction = CDataExchange::Direction;
    // Each pass has its own exchange object, so a failure in one pass does not block the next.
    CDataExchange dx(this, bSaveAndValidate ? Direction::ToFields : Direction::ToControls);
    DoDataExchange(dx);
    return !dx.Failed();
}

void CChipSetupDlg::ExchangePowerPins(CDataExchange& dx, std::uint8_t& powerMask) {
    for (int pin = catalogue::PIN_FIRST; pin <= catalogue::PIN_LAST; ++pin)
        dx.CheckBit(PowerPinId(pin), powerMask, catalogue::PinMask(pin));
}

void CChipSetupDlg::RecalcDisplays() {
    // The order matters: the controls are read first so that the write below does not undo what
    // the user has just entered, and the read-outs are named last because their names are made
    // from the text then on show.
    UpdateData(true);
    ComputeDisplays();
    UpdateData(false);
    NameReadouts(this, m_readouts);
}

void CChipSetupDlg::OnPowerPin() {
    // The power mask is read with the check boxes themselves.
    UpdateData(true);
    RecalcDisplays();
}

void CChipSetupDlg::OnDataPinChange() { RecalcDisplays(); }

void CChipSetupDlg::OnOK() {
    // The message about the faulty field has been shown by the exchange, so the dialog just stays
    // open. BuildBlock works from the members and needs this read to have succeeded.
    if (!UpdateData(true)) return;
    const catalogue::BlockResult block = BuildBlock();
    if (!block.params) {
        // Only the size can make a block impossible once every field is within its range.
        QMessageBox::warning(this, PROGRAM_CAPTION, QString::fromStdString(BlockRefusalText(block.message)));
        FocusField(ID_LENGTH);
        return;
    }
    std::vector<SetupWarning> warnings = SizeWarnings();
    // The name is compared in the form in which it would be stored, and after the size warnings,
    // so that on a No the focus goes to the size first.
    const std::vector<SetupWarning> name = NameWarnings(m_chips, m_nChipIndex, NameToStore());
    warnings.insert(warnings.end(), name.begin(), name.end());
    if (!warnings.empty() && !WarningsAccepted(warnings)) return;
    // The catalogue in memory stays unchanged up to here, so a refusal or a No lets the user
    // correct the fields and press OK again.
    m_chips.SetChip(m_nChipIndex, NameToStore(), *block.params);
    (void)StoreCatalogue(this, m_access, m_chips);
    accept();
}

bool CChipSetupDlg::WarningsAccepted(const std::vector<SetupWarning>& warnings) {
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, PROGRAM_CAPTION, QString::fromStdString(WarningQuestion(warnings)),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) return true;
    FocusField(warnings.front().field == SetupWarning::Field::Name ? ID_NAME : ID_LENGTH);
    return false;
}

void CChipSetupDlg::FocusField(int id) {
    auto* field = dialogs::ControlAs<QLineEdit>(this, id);
    field->setFocus();
    field->selectAll();
}

std::string CChipSetupDlg::NameToStore() const {
    // A name that is not valid UTF-8 loses bytes when turned into text: a lone byte E9 becomes a
    // replacement character. Comparing the field with the same conversion of the old name shows
    // that the user left it alone, and the original bytes are returned.
    if (!m_target.bNewChip && m_strName == QString::fromUtf8(m_target.name)) return m_target.name;
    return m_strName.toUtf8().toStdString();
}

}  // namespace korvel
