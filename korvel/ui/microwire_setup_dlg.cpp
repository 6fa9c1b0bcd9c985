/*
 * Lets the user edit a Microwire chip's pins, address bit count, length and name for a type code
 * fixed at construction. The constructor takes stored settings or the type's defaults, puts the
 * given type over them and then shows the fields. DoDataExchange() moves values between controls
 * and members in either direction. ComputeDisplays(), BuildBlock() and SizeWarnings() take their
 * input from m_settings, so they see typed values once these have been read from the controls.
 */
#include "korvel/ui/microwire_setup_dlg.h"

#include "korvel/ui/control_names.h"
#include "korvel/ui/data_exchange.h"
#include "common/ui/dialog_template.h"
#include "korvel/core/setup_choice.h"
#include "korvel/core/setup_displays.h"

#include <QLineEdit>

#include <utility>

namespace korvel {

namespace {

using dialogs::ControlKind;
using dialogs::kAutoSize;
using dialogs::kFitText;

// Several numbers recur in the I2C dialog with another meaning: 1014 is a pin here and the write
// buffer there, 1017 an editable count here and a label there. The ids therefore belong to one
// dialog and can't be merged into a common list.
constexpr int ID_CLK = 1012;
constexpr int ID_DATA_IN = 1013;
constexpr int ID_DATA_OUT = 1014;
constexpr int ID_CS = 1015;
constexpr int ID_NAME = 1016;
constexpr int ID_ADDRESS_BITS = 1017;
constexpr int ID_PORT_WRITE = 1018;
constexpr int ID_PORT_READ = 1019;
constexpr int ID_LENGTH = 1020;
constexpr int ID_16_BITS = 1022;

// The power pins are added by CChipSetupDlg. A label placed by its position alone is sized by its text,
// except where the text would run into the control to its right: it then has the room up to that control.
constexpr dialogs::ControlTemplate kControls[] = {
    {-1, ControlKind::Label, "Pin CLK", 7, 79, 0, 0, kAutoSize},
    {ID_CLK, ControlKind::NumberEdit, "", 49, 73, 10, 14},
    {-1, ControlKind::Label, "Pin CS", 7, 94, 0, 0, kAutoSize},
    {ID_CS, ControlKind::NumberEdit, "", 49, 88, 10, 14},
    {-1, ControlKind::Label, "Pin DATAIn", 7, 109, 0, 0, kAutoSize},
    {ID_DATA_IN, ControlKind::NumberEdit, "", 49, 103, 10, 14},
    {-1, ControlKind::Label, "Pin DATAO", 7, 123, 0, 0, kAutoSize},
    {ID_DATA_OUT, ControlKind::NumberEdit, "", 49, 117, 10, 14},
    {-1, ControlKind::Label, "Name", 107, 7, 0, 0, kAutoSize},
    {ID_NAME, ControlKind::LineEdit, "", 63, 18, 116, 14},
    {-1, ControlKind::Label, "Port Write", 63, 38, 35, 8, kFitText},
    {ID_PORT_WRITE, ControlKind::Label, "", 100, 38, 79, 8},
    {-1, ControlKind::Label, "Port Read", 63, 53, 35, 8, kFitText},
    {ID_PORT_READ, ControlKind::Label, "", 100, 53, 79, 8},
    {ID_16_BITS, ControlKind::CheckBox, "16 bits", 142, 75, 37, 10, dialogs::kDisabled | kFitText},
    {-1, ControlKind::Label, "Bits address", 71, 79, 42, 8, kFitText},
    {ID_ADDRESS_BITS, ControlKind::NumberEdit, "", 115, 73, 12, 14},
    {-1, ControlKind::Label, "Lenght", 105, 102, 0, 0, kAutoSize},
    {ID_LENGTH, ControlKind::NumberEdit, "", 139, 97, 40, 14},
    {1, ControlKind::DefaultPushButton, "OK", 72, 117, 50, 14},
    {2, ControlKind::PushButton, "Cancel", 129, 117, 50, 14},
};
constexpr dialogs::DialogTemplate kTemplate{132, "Setup Microwire Memory", 186, 138, kControls};

// The "16 bits" box has no entry because a check box carries its own caption.
constexpr CaptionOf kFieldCaptions[] = {
    {"Pin CLK", ID_CLK},         {"Pin CS", ID_CS},   {"Pin DATAIn", ID_DATA_IN},
    {"Pin DATAO", ID_DATA_OUT},  {"Name", ID_NAME},   {"Bits address", ID_ADDRESS_BITS},
    {"Lenght", ID_LENGTH},
};
constexpr CaptionOf kReadouts[] = {{"Port Write", ID_PORT_WRITE}, {"Port Read", ID_PORT_READ}};

}  // namespace

CMicrowireSetupDlg::CMicrowireSetupDlg(catalogue::CataloguePlaces places, ChipSetupTarget target, int typeCode,
                                       QWidget* parent)
    : CChipSetupDlg(std::move(places), std::move(target), kTemplate, kReadouts, parent), m_nTypeCode(typeCode) {
    TieCaptions(this, kFieldCaptions);
    const std::optional<catalogue::ChipParams> stored = OpenCatalogue();
    // Narrowed to the byte that the settings take. A code of -1, which CSelectTypeDlg uses for no
    // choice, would turn into 255, so the caller has to rule it out beforehand.
    const auto type = static_cast<std::uint8_t>(m_nTypeCode);
    m_settings = stored ? catalogue::ReadMicrowireSettings(*stored) : catalogue::DefaultMicrowireSettings(type);
    // Replaces whatever type the stored settings carry, so BuildBlock() and SizeWarnings() work
    // with the type given to the constructor.
    m_settings.typeCode = type;
    // Derived from the type code and kept outside m_settings, so the check box has no influence on
    // the block that is built.
    m_b16Bits = HasSixteenBitWords(m_nTypeCode);
    ShowFields();
    // Both data pins share one handler. CDataExchange writes to the controls without signalling a
    // change, so showing values does not come back here as an edit.
    for (const int id : {ID_DATA_IN, ID_DATA_OUT}) {
        connect(dialogs::ControlAs<QLineEdit>(this, id), &QLineEdit::textChanged, this,
                &CMicrowireSetupDlg::OnDataPinChange);
    }
}

void CMicrowireSetupDlg::DoDataExchange(CDataExchange& dx) {
    ExchangePowerPins(dx, m_settings.powerMask);
    dx.Text(ID_NAME, m_strName);
    dx.Byte(ID_CLK, m_settings.clockPin, 0, catalogue::PIN_FIELD_MAX);
    dx.Integer(ID_LENGTH, m_settings.length, 0, catalogue::SIZE_FIELD_MAX);
    dx.Byte(ID_DATA_IN, m_settings.dataInPin, 0, catalogue::PIN_FIELD_MAX);
    dx.Byte(ID_DATA_OUT, m_settings.dataOutPin, 0, catalogue::PIN_FIELD_MAX);
    dx.Check(ID_16_BITS, m_b16Bits);
    dx.Byte(ID_CS, m_settings.chipSelectPin, 0, catalogue::PIN_FIELD_MAX);
    dx.Text(ID_PORT_WRITE, m_strPortWrite);
    dx.Text(ID_PORT_READ, m_strPortRead);
    // Read last, so a refused bit count leaves the pins, name and length already changed in
    // m_settings. Unlike the pins, it has a lower bound of its own instead of 0.
    dx.Byte(ID_ADDRESS_BITS, m_settings.addressBits, catalogue::ADDRESS_BITS_MIN, catalogue::ADDRESS_BITS_MAX);
}

void CMicrowireSetupDlg::ComputeDisplays() {
    const SetupDisplays displays = MicrowireDisplays(m_settings);
    m_strPortWrite = QString::fromStdString(displays.portWrite);
    m_strPortRead = QString::fromStdString(displays.portRead);
}

catalogue::BlockResult CMicrowireSetupDlg::BuildBlock() const { return catalogue::BuildMicrowireBlock(m_settings); }

std::vector<SetupWarning> CMicrowireSetupDlg::SizeWarnings() const { return MicrowireWarnings(m_settings); }

}  // namespace korvel
