/*
 * Lets the user edit an I2C chip's pins, sizes and name, next to three readouts worked out from
 * the same settings. The constructor loads stored settings or defaults into m_settings before it
 * shows the fields. DoDataExchange() moves values between controls and members in either
 * direction, and ComputeDisplays() turns m_settings into the readout texts. BuildBlock() and
 * SizeWarnings() also work from m_settings, so what is typed counts there once it has been read
 * from the controls.
 */
#include "korvel/ui/i2c_setup_dlg.h"

#include "korvel/ui/control_names.h"
#include "korvel/ui/data_exchange.h"
#include "common/ui/dialog_template.h"
#include "korvel/core/setup_displays.h"

#include <QLineEdit>

#include <utility>

namespace korvel {

namespace {

using dialogs::ControlKind;
using dialogs::kAutoSize;
using dialogs::kFitText;

constexpr int ID_CLK = 1012;
constexpr int ID_DATA = 1013;
constexpr int ID_WRITE_BUFFER = 1014;
constexpr int ID_NAME = 1016;
constexpr int ID_ADDR = 1017;
constexpr int ID_PORT_WRITE = 1018;
constexpr int ID_PORT_READ = 1019;
constexpr int ID_LENGTH = 1020;

// The power pins are added by CChipSetupDlg. A label placed by its position alone is sized by its text,
// except where the text would run into the control to its right: it then has the room up to that control.
constexpr dialogs::ControlTemplate kControls[] = {
    {-1, ControlKind::Label, "Pin CLK", 7, 79, 0, 0, kAutoSize},
    {ID_CLK, ControlKind::NumberEdit, "", 49, 73, 10, 14},
    {-1, ControlKind::Label, "Pin DATA", 7, 95, 0, 0, kAutoSize},
    {ID_DATA, ControlKind::NumberEdit, "", 49, 89, 10, 14},
    {-1, ControlKind::Label, "Write buffer", 7, 111, 38, 8, kFitText},
    {ID_WRITE_BUFFER, ControlKind::NumberEdit, "", 47, 105, 12, 14},
    {-1, ControlKind::Label, "Name", 107, 7, 0, 0, kAutoSize},
    {ID_NAME, ControlKind::LineEdit, "", 63, 18, 116, 14},
    {-1, ControlKind::Label, "Addr I2C", 63, 38, 35, 8, kFitText},
    {ID_ADDR, ControlKind::Label, "", 100, 38, 79, 8},
    {-1, ControlKind::Label, "Port Write", 63, 52, 35, 8, kFitText},
    {ID_PORT_WRITE, ControlKind::Label, "", 100, 52, 79, 8},
    {-1, ControlKind::Label, "Port Read", 63, 67, 35, 8, kFitText},
    {ID_PORT_READ, ControlKind::Label, "", 100, 67, 79, 8},
    {-1, ControlKind::Label, "Lenght", 105, 84, 0, 0, kAutoSize},
    {ID_LENGTH, ControlKind::NumberEdit, "", 139, 79, 40, 14},
    {1, ControlKind::DefaultPushButton, "OK", 71, 105, 50, 14},
    {2, ControlKind::PushButton, "Cancel", 129, 105, 50, 14},
};
// The listed controls stay 7 units inside the frame: the length field ends at 139 + 40 = 179 of
// 186 across, the buttons at 105 + 14 = 119 of 126 down.
constexpr dialogs::DialogTemplate kTemplate{131, "Setup I2C Memory", 186, 126, kControls};

constexpr CaptionOf kFieldCaptions[] = {
    {"Pin CLK", ID_CLK}, {"Pin DATA", ID_DATA}, {"Write buffer", ID_WRITE_BUFFER}, {"Name", ID_NAME},
    {"Lenght", ID_LENGTH},
};
constexpr CaptionOf kReadouts[] = {{"Addr I2C", ID_ADDR}, {"Port Write", ID_PORT_WRITE}, {"Port Read", ID_PORT_READ}};

}  // namespace

CI2cSetupDlg::CI2cSetupDlg(catalogue::CataloguePlaces places, ChipSetupTarget target, QWidget* parent)
    : CChipSetupDlg(std::move(places), std::move(target), kTemplate, kReadouts, parent) {
    TieCaptions(this, kFieldCaptions);
    const std::optional<catalogue::ChipParams> stored = OpenCatalogue();
    // An empty result from OpenCatalogue() selects the defaults, so m_settings is filled either
    // way before ShowFields() needs it.
    m_settings = stored ? catalogue::ReadI2cSettings(*stored) : catalogue::DefaultI2cSettings();
    ShowFields();
    connect(dialogs::ControlAs<QLineEdit>(this, ID_DATA), &QLineEdit::textChanged, this,
            &CI2cSetupDlg::OnDataPinChange);
}

// The order matters when reading: if the data pin is refused, the new clock pin is already in
// m_settings, while the write buffer, length and name keep their old values.
void CI2cSetupDlg::DoDataExchange(CDataExchange& dx) {
    ExchangePowerPins(dx, m_settings.powerMask);
    dx.Byte(ID_CLK, m_settings.clockPin, 0, catalogue::PIN_FIELD_MAX);
    dx.Byte(ID_DATA, m_settings.dataPin, 0, catalogue::PIN_FIELD_MAX);
    dx.Byte(ID_WRITE_BUFFER, m_settings.writeBufferSize, 0, catalogue::WRITE_BUFFER_MAX);
    dx.Integer(ID_LENGTH, m_settings.length, 0, catalogue::SIZE_FIELD_MAX);
    // New text for these three labels comes from ComputeDisplays(), which has to run before a
    // write to the controls if the settings have changed.
    dx.Text(ID_ADDR, m_strAddr);
    dx.Text(ID_PORT_WRITE, m_strPortWrite);
    dx.Text(ID_PORT_READ, m_strPortRead);
    dx.Text(ID_NAME, m_strName);
}

void CI2cSetupDlg::ComputeDisplays() {
    const SetupDisplays displays = I2cDisplays(m_settings);
    m_strAddr = QString::fromStdString(displays.deviceAddress);
    m_strPortWrite = QString::fromStdString(displays.portWrite);
    m_strPortRead = QString::fromStdString(displays.portRead);
}

catalogue::BlockResult CI2cSetupDlg::BuildBlock() const { return catalogue::BuildI2cBlock(m_settings); }

std::vector<SetupWarning> CI2cSetupDlg::SizeWarnings() const { return I2cWarnings(m_settings); }

}  // namespace korvel
