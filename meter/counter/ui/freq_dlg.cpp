#include "counter/ui/freq_dlg.h"

#include "counter/counter_display.h"
#include "counter/ui/choice_group.h"
#include "counter/ui/freq_accessible.h"
#include "counter/ui/reading_chart.h"
#include "counter/ui/spoken_text.h"
#include "protocol/reply_payloads.h"
#include "common/ui/dialog_template.h"
#include "common/ui/file_message.h"
#include "common/ui/picture.h"
#include "common/ui/spoken_notice.h"
#include "common/dialog_units.h"
#include "pages/page_size.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

#include <vector>

namespace counter {

namespace {

using dialogs::ControlKind;

constexpr int ID_DIGIT_0 = 1045;  // digit position i is 1045 + i, position 0 rightmost
constexpr int ID_UNIT = 1025;
// Each choice is a lamp and, one number up, its caption.
constexpr int ID_GATE_LAMPS[] = {1026, 1028, 1030, 1032};
constexpr int ID_INPUT_LAMPS[] = {1034, 1036};
constexpr int IMAGE_LAMP_ON = 148;
constexpr int IMAGE_LAMP_OFF = 149;

constexpr dialogs::ControlTemplate kControls[] = {
    {-1, ControlKind::GroupBox, "Frequency", 6, 7, 397, 71},
    {1054, ControlKind::Picture, ":/meter/203.png", 14, 18, 33, 49},
    {1053, ControlKind::Picture, ":/meter/203.png", 47, 18, 33, 49},
    {1052, ControlKind::Picture, ":/meter/203.png", 80, 18, 33, 49},
    {1051, ControlKind::Picture, ":/meter/203.png", 113, 18, 33, 49},
    {1050, ControlKind::Picture, ":/meter/203.png", 146, 18, 33, 49},
    {1049, ControlKind::Picture, ":/meter/203.png", 178, 18, 33, 49},
    {1048, ControlKind::Picture, ":/meter/203.png", 211, 18, 33, 49},
    {1047, ControlKind::Picture, ":/meter/203.png", 244, 18, 33, 49},
    {1046, ControlKind::Picture, ":/meter/203.png", 277, 18, 33, 49},
    {1045, ControlKind::Picture, ":/meter/203.png", 310, 18, 33, 49},
    {ID_UNIT, ControlKind::Picture, ":/meter/167.png", 348, 45, 47, 22},
    {-1, ControlKind::GroupBox, "Counter time", 411, 7, 72, 72, dialogs::kHoldsChoices},
    {1026, ControlKind::Picture, ":/meter/149.png", 423, 19, 7, 10},
    {1027, ControlKind::Label, "10 seconds", 431, 19, 38, 10},
    {1028, ControlKind::Picture, ":/meter/149.png", 423, 33, 7, 10},
    {1029, ControlKind::Label, "1 second", 431, 33, 38, 10},
    {1030, ControlKind::Picture, ":/meter/149.png", 423, 47, 7, 10},
    // Condensed to fit their box, so that they end inside the group's frame.
    {1031, ControlKind::Label, "100 mseconds", 431, 47, 49, 10, dialogs::kFitText},
    {1032, ControlKind::Picture, ":/meter/149.png", 423, 61, 7, 10},
    {1033, ControlKind::Label, "10 mseconds", 431, 61, 44, 10, dialogs::kFitText},
    {-1, ControlKind::GroupBox, "Input Select", 411, 83, 72, 44, dialogs::kHoldsChoices},
    {1034, ControlKind::Picture, ":/meter/149.png", 423, 97, 7, 10},
    {1035, ControlKind::Label, "1 : 1", 431, 97, 38, 10},
    {1036, ControlKind::Picture, ":/meter/149.png", 423, 111, 7, 10},
    {1037, ControlKind::Label, "10 : 1", 431, 111, 38, 10},
    {-1, ControlKind::Frame, "black", 6, 132, 510, 226},
};

// The strip chart fills the black area.
constexpr int CHART_X = 6, CHART_Y = 132, CHART_WIDTH = 510, CHART_HEIGHT = 226;
// Under the digits, in the free band above the chart: what the digits stand for when they are not live.
constexpr int NOTICE_X = 6, NOTICE_Y = 84, NOTICE_WIDTH = 397, NOTICE_HEIGHT = 40;

// The digits of a count over range: a row of dashes, which no reading looks like.
constexpr int OVER_RANGE_DASHES = DIGIT_POSITIONS - 1;
const QString OVER_RANGE_NOTICE = QString(OVER_RANGE_TEXT) +
                                  QStringLiteral(": the input is faster than this gate can count. Choose a shorter "
                                                 "gate or the 10 : 1 input.");

constexpr int ID_DIGITS_AND_UNIT[] = {1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054, ID_UNIT};
// The focus mark goes around the digits, not over them.
constexpr int READING_MARGIN = FOCUS_FRAME_WIDTH;
// A reading is said once a second at most (once a gate on the longer gates, as it comes), so a listener
// hears each one out.
constexpr pacing::Milliseconds READING_SPOKEN_INTERVAL{1000};

}  // namespace

QString LogStoppedMessage(const std::filesystem::path& path, std::error_code error) {
    return dialogs::CannotWriteMessage(QString::fromStdString(path.string()), error) +
           QStringLiteral(". Logging has stopped.");
}

CFreqDlg::CFreqDlg(settings::CProfile profile, QWidget* parent, session::CCounterModel* model)
    : QWidget(parent),
      m_profile(std::move(profile)),
      m_settings(CCounterSettings::Load(m_profile)),
      m_ownModel(model ? nullptr : std::make_unique<session::CCounterModel>()),
      m_model(model ? *model : *m_ownModel) {
    // Both at once: one at a time would pass through a pair of choices that the user never made, and start
    // a new run of statistics for it.
    m_model.SetChoices({m_settings.gateIndex, m_settings.inputIndex});
    if (m_ownModel) {
        m_model.OnLogFailure([this](const std::filesystem::path& path, std::error_code error) {
            ReportFailure(LogStoppedMessage(path, error));
        });
    }
    setObjectName("137");
    for (int id = IMAGE_KHZ; id <= IMAGE_HZ; ++id) m_images[id] = dialogs::LoadPicture(QString(":/meter/%1.png").arg(id));
    for (int id = IMAGE_POINT; id <= IMAGE_BLANK; ++id) m_images[id] = dialogs::LoadPicture(QString(":/meter/%1.png").arg(id));
    m_images[IMAGE_LAMP_ON] = dialogs::LoadPicture(":/meter/148.png");
    m_images[IMAGE_LAMP_OFF] = dialogs::LoadPicture(":/meter/149.png");

    InstallFreqAccessibility();
    dialogs::BuildControls(this, kControls);
    setFixedSize(dialogs::DluToPixelsX(pages::PAGE_WIDTH_DLU), dialogs::DluToPixelsY(pages::PAGE_HEIGHT_DLU));
    // The black area (the one plain widget of the layout) lies under the chart.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->metaObject() == &QWidget::staticMetaObject) LeaveOutOfAccessibilityTree(child);
    }
    m_gateChoices = MakeChoiceGroup(ID_GATE_LAMPS, [this](int gate) { SelectGate(gate); });
    m_inputChoices = MakeChoiceGroup(ID_INPUT_LAMPS, [this](int input) { SelectInput(input); });

    m_chart = new CReadingChart(m_model.Series(), this);
    m_chart->setGeometry(dialogs::DluToPixelsX(CHART_X), dialogs::DluToPixelsY(CHART_Y),
                         dialogs::DluToPixelsX(CHART_WIDTH), dialogs::DluToPixelsY(CHART_HEIGHT));

    // One element speaks for the digits and the unit, with room around them for its focus mark.
    m_reading = new CSpokenText([this] { return ReadingText(); }, QStringLiteral("Frequency"), this);
    m_reading->setObjectName(QStringLiteral("reading"));
    QRect digits;
    for (int id : ID_DIGITS_AND_UNIT) {
        QWidget* picture = dialogs::Control(this, id);
        digits |= picture->geometry();
        LeaveOutOfAccessibilityTree(picture);
    }
    m_reading->setGeometry(digits.marginsAdded({READING_MARGIN, READING_MARGIN, READING_MARGIN, READING_MARGIN}));
    m_reading->setFocusPolicy(Qt::StrongFocus);
    m_reading->SpeakWhileFocused(READING_SPOKEN_INTERVAL);
    // The reading comes first in the Tab order, then the choices, then the chart. Made last, the reading
    // stands at the page's end of the window's Tab order; the rest is put after it there, one by one, for
    // moving one widget alone would leave the chart between the reading and whatever the window has before.
    QWidget* previous = m_reading;
    for (const CChoiceGroup* group : {m_gateChoices, m_inputChoices}) {
        for (int i = 0; i < group->Count(); ++i) {
            setTabOrder(previous, group->Caption(i));
            previous = group->Caption(i);
        }
    }
    setTabOrder(previous, m_chart);

    // The main window lists the page's visible actions in its context menu.
    m_logAction = new QAction(QStringLiteral("&Log..."), this);
    connect(m_logAction, &QAction::triggered, this, &CFreqDlg::OnLog);
    m_stopLogAction = new QAction(QStringLiteral("Stop &Logging"), this);
    connect(m_stopLogAction, &QAction::triggered, this, &CFreqDlg::StopLog);
    addActions({m_logAction, m_stopLogAction});
    ShowLogActions();

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("readingNotice"));
    m_notice->setGeometry(dialogs::DluToPixelsX(NOTICE_X), dialogs::DluToPixelsY(NOTICE_Y),
                          dialogs::DluToPixelsX(NOTICE_WIDTH), dialogs::DluToPixelsY(NOTICE_HEIGHT));
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont noticeFont = m_notice->font();
    noticeFont.setBold(true);
    noticeFont.setPointSizeF(noticeFont.pointSizeF() * 1.25);
    m_notice->setFont(noticeFont);

    SelectGate(m_settings.gateIndex);
    SelectInput(m_settings.inputIndex);
    ShowNotice();
    RenewAccessibleInterfaces(this);

    m_model.OnCountStored([this](const CounterReading& reading, bool inSeries) { ShowCount(reading, inSeries); });
    m_model.OnShowFrequency([this](const CounterReading&) { ShowFrequency(); });
    m_model.OnLogChanged([this] { ShowLogActions(); });
}

CFreqDlg::~CFreqDlg() {
    m_model.OnCountStored(nullptr);
    m_model.OnShowFrequency(nullptr);
    m_model.OnLogChanged(nullptr);
}

void CFreqDlg::ShowImage(int controlId, int imageId) {
    // Setting a picture schedules a repaint even when it is the same picture, so only a change is passed on.
    auto shown = m_shownImage.find(controlId);
    if (shown != m_shownImage.end() && *shown == imageId) return;
    m_shownImage[controlId] = imageId;
    auto* picture = dialogs::ControlAs<QLabel>(this, controlId);
    if (imageId < 0)
        picture->clear();
    else
        picture->setPixmap(m_images.value(imageId));
}

template <std::size_t N>
CChoiceGroup* CFreqDlg::MakeChoiceGroup(const int (&lampIds)[N], std::function<void(int)> choose) {
    std::vector<CChoiceGroup::Choice> choices;
    for (const int lamp : lampIds) {
        choices.push_back({dialogs::ControlAs<QLabel>(this, lamp), dialogs::ControlAs<QLabel>(this, lamp + 1)});
        // The caption tells whether its choice is chosen.
        LeaveOutOfAccessibilityTree(choices.back().lamp);
    }
    return new CChoiceGroup(std::move(choices), m_images.value(IMAGE_LAMP_ON), m_images.value(IMAGE_LAMP_OFF),
                            std::move(choose), this);
}

void CFreqDlg::SelectGate(int gate) {
    Choose({static_cast<std::uint8_t>(gate), Choices().inputIndex});
    m_gateChoices->ShowChosen(gate);
    ShowUnit();
    ShowFrequency();
}

void CFreqDlg::SelectInput(int input) {
    Choose({Choices().gateIndex, static_cast<std::uint8_t>(input)});
    m_inputChoices->ShowChosen(input);
    ShowFrequency();
}

void CFreqDlg::ShowUnit() {
    ShowImage(ID_UNIT, UnitImage(ShownChoices().gateIndex).value_or(-1));
    m_reading->Changed();
}

void CFreqDlg::ShowFrequency() {
    const CounterChoices choices = ShownChoices();
    const std::uint32_t count = protocol::CountFromBytes(countBytes);
    const bool overRange = IsOverRange(count);
    m_shownFrequency = overRange ? std::string(OVER_RANGE_DASHES, '-')
                                 : FormatFrequency(count, choices.gateIndex, choices.inputIndex);
    const auto images = MapDigits(m_shownFrequency);
    for (int position = 0; position < DIGIT_POSITIONS; ++position) {
        if (images[position]) ShowImage(ID_DIGIT_0 + position, *images[position]);
    }
    if (overRange != m_bOverRange) {
        m_bOverRange = overRange;
        ShowNotice();
    }
    m_reading->Changed();
}

QString CFreqDlg::ReadingText() const {
    // Dashes and a unit would read as a value.
    QString text = m_bOverRange ? QString() : QString::fromStdString(m_shownFrequency);
    const int unit = m_shownImage.value(ID_UNIT, IMAGE_KHZ);  // the layout's picture until one is shown
    if (!text.isEmpty() && unit >= 0) text += unit == IMAGE_HZ ? QStringLiteral(" Hz") : QStringLiteral(" kHz");
    if (const QString notice = NoticeText(); !notice.isEmpty()) text += text.isEmpty() ? notice : ". " + notice;
    return text.isEmpty() ? QStringLiteral("No frequency") : text;
}

void CFreqDlg::StoreCount(std::span<const std::uint8_t, 3> bytes, CounterChoices measuredWith) {
    m_model.StoreCount(bytes, measuredWith.gateIndex, measuredWith.inputIndex);
}

void CFreqDlg::ShowCount(const CounterReading& reading, bool inSeries) {
    for (std::size_t i = 0; i < countBytes.size(); ++i) countBytes[i] = static_cast<std::uint8_t>(reading.count >> (8 * i));
    m_shownChoices = reading.choices;
    ShowUnit();
    if (!m_bMeasured) {
        m_bMeasured = true;
        ShowNotice();
    }
    if (inSeries) m_chart->Refresh();
}

void CFreqDlg::ShowMeasuring(pages::Measuring measuring) {
    // A count from before the link started running again is no reading of this run.
    if (measuring == pages::Measuring::Running && m_measuring != pages::Measuring::Running) m_bMeasured = false;
    m_measuring = measuring;
    ShowNotice();
}

QString CFreqDlg::NoticeText() const {
    const QString text = QString::fromStdString(pages::DescribeReading(m_measuring, m_bMeasured, "count").text);
    if (!m_bOverRange) return text;
    return text.isEmpty() ? OVER_RANGE_NOTICE : OVER_RANGE_NOTICE + ' ' + text;
}

void CFreqDlg::ShowNotice() {
    const pages::ReadingNotice notice = pages::DescribeReading(m_measuring, m_bMeasured, "count");
    const QString text = NoticeText();
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
    // With the focus on it, the reading says the notice with its digits.
    if (!m_reading->hasFocus())
        dialogs::Tell(this, QString::fromStdString(pacing::NewLines(m_toldNotice.toStdString(), text.toStdString())));
    m_toldNotice = text;
    // A disabled picture is drawn greyed: the digits and unit of a value that is not live.
    for (int id : ID_DIGITS_AND_UNIT) dialogs::Control(this, id)->setEnabled(notice.live);
    m_reading->Changed();
    // The chart says why it is empty: no readings are on their way while nothing is measured.
    m_chart->SetEmptyText(m_measuring != pages::Measuring::Running ? text
                          : m_bOverRange                            ? OVER_RANGE_NOTICE
                                                                    : QStringLiteral("Waiting for readings"));
}

void CFreqDlg::Choose(CounterChoices choices) {
    const bool newRun = choices != m_model.Series().Choices();
    m_model.SetChoices(choices);
    if (newRun && m_chart) m_chart->Refresh();
}

// ---- log ------------------------------------------------------------------------------------------------

QString CFreqDlg::StartLog(const QString& path) {
    if (const std::error_code error = m_model.StartLog(QFile::encodeName(path).toStdString()))
        return dialogs::CannotWriteMessage(path, error);
    return {};
}

void CFreqDlg::StopLog() { m_model.StopLog(); }

void CFreqDlg::ShowLogActions() {
    m_logAction->setVisible(!m_model.IsLogging());
    m_stopLogAction->setVisible(m_model.IsLogging());
}

void CFreqDlg::OnLog() {
    QString path;
    if (m_chooseFile) {
        path = m_chooseFile();
    } else {
        // Readings go after the lines that a chosen file already has, so there is nothing to confirm.
        QFileDialog dialog(this, QStringLiteral("Log Readings"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilter(QStringLiteral("CSV Files (*.csv);;All Files (*)"));
        // No default suffix: the dialog would add it to a name that exists too (/dev/full became a new
        // /dev/full.csv); LogFileForName adds it to new names only.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            const std::filesystem::path typed = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
            path = QFile::decodeName(LogFileForName(typed).c_str());
        }
    }
    if (path.isEmpty()) return;
    if (const QString failure = StartLog(path); !failure.isEmpty())
        ReportFailure(failure);
    else
        dialogs::Tell(this, QStringLiteral("Logging readings to %1.").arg(QFileInfo(path).fileName()));
}

void CFreqDlg::ReportFailure(const QString& message) {
    if (m_reportFailure) {
        m_reportFailure(message);
        return;
    }
    // Queued: a failure found while the state machine hands over a count must not open a message box, with
    // its event loop, inside the state machine's handler.
    QMetaObject::invokeMethod(
        this, [this, message] { QMessageBox::warning(this, "Error", message); }, Qt::QueuedConnection);
}

void CFreqDlg::SaveSettings() {
    m_settings.gateIndex = Choices().gateIndex;
    m_settings.inputIndex = Choices().inputIndex;
    const std::error_code error = m_settings.Save(m_profile);
    // Empty for a file that the window said at its opening it would leave alone.
    if (const std::string text = m_profile.WriteFailureText(error); error && !text.empty())
        QMessageBox::warning(this, "Error", QString::fromStdString(text));
}

}  // namespace counter
