#include "control/ui/meter_dlg.h"

// Project
#include "common/dialog_units.h"
#include "common/ui/bitmap_button.h"
#include "common/ui/dialog_template.h"
#include "common/ui/picture.h"
#include "common/ui/present_pacer.h"
#include "common/ui/spoken_notice.h"
#include "control/close_question.h"
#include "control/ui/about_dlg.h"
#include "counter/ui/freq_dlg.h"
#include "link/port_advice.h"
#include "link/port_display.h"
#include "link/ui/select_port_dlg.h"
#include "common/ui/accessible_factory.h"
#include "programmer/unsaved_image.h"
#include "common/ui/announce.h"

// Qt
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QSocketNotifier>
#include <QThread>
#include <QWindow>

// Standard
#include <algorithm>
#include <filesystem>
#include <vector>
#include <chrono>

namespace control {

namespace {

using dialogs::ControlKind;

constexpr int ID_CONNECT = 1013;
constexpr int ID_CONFIG = 1009;
constexpr int ID_LAMP_CONNECT = 1014;
constexpr int ID_LAMP_ERROR = 1015;
constexpr int ID_LAMP_RX = 1016;
constexpr int ID_LAMP_TX = 1017;
constexpr int ID_STATUS = 1022;

constexpr dialogs::ControlTemplate kControls[] = {
    {ID_AFM, ControlKind::BitmapButton, ":/meter/AFM", 523, 7, 0, 0},
    {ID_FREQ, ControlKind::BitmapButton, ":/meter/FREQ", 523, 23, 0, 0},
    {ID_PROG, ControlKind::BitmapButton, ":/meter/PROG", 523, 39, 0, 0},
    // The lamp labels end short of the window's edge; a desktop font that runs wider is drawn narrower there
    // rather than reaching it.
    {ID_LAMP_CONNECT, ControlKind::Picture, ":/meter/149.png", 523, 57, 0, 0},
    {-1, ControlKind::Label, "Connect", 531, 58, 32, 10, dialogs::kFitText},
    {ID_LAMP_TX, ControlKind::Picture, ":/meter/149.png", 523, 74, 0, 0},
    {-1, ControlKind::Label, "Data TX", 531, 75, 32, 10, dialogs::kFitText},
    {ID_LAMP_RX, ControlKind::Picture, ":/meter/149.png", 523, 91, 0, 0},
    {-1, ControlKind::Label, "Data RX", 531, 92, 32, 10, dialogs::kFitText},
    {ID_LAMP_ERROR, ControlKind::Picture, ":/meter/148.png", 523, 108, 0, 0},
    {-1, ControlKind::Label, "Error", 531, 109, 32, 10, dialogs::kFitText},
    {ID_CONNECT, ControlKind::BitmapButton, ":/meter/CONNECT", 523, 122, 0, 0},
    {ID_CONFIG, ControlKind::BitmapButton, ":/meter/CONFIG", 523, 139, 0, 0, dialogs::kDisabledPicture},
    {ID_STATUS, ControlKind::Label, "", 523, 157, 35, 172},
    {-1, ControlKind::Picture, ":/meter/147.png", 530, 337, 0, 0, dialogs::kNoFlags, "Meter"},
};
constexpr dialogs::DialogTemplate kTemplate{102, "Meter", 566, 367, kControls};

// What each lamp tells, in the words a screen reader says for its two colours.
struct LampWords {
    Lamp lamp;
    int id;
    const char* green;
    const char* red;
};
constexpr LampWords kLamps[] = {
    {Lamp::Connect, ID_LAMP_CONNECT, "Connect: on", "Connect: off"},
    {Lamp::DataTx, ID_LAMP_TX, "Data TX: sending", "Data TX: idle"},
    {Lamp::DataRx, ID_LAMP_RX, "Data RX: receiving", "Data RX: idle"},
    {Lamp::Error, ID_LAMP_ERROR, "Error: none", "Error: link failed"},
};

const LampWords& WordsOf(Lamp lamp) {
    return *std::find_if(std::begin(kLamps), std::end(kLamps), [lamp](const LampWords& words) { return words.lamp == lamp; });
}

// The picture buttons: their names as their captions read, and their keys.
struct ButtonKeys {
    int id;
    const char* name;
    QKeyCombination keys;
    const char* what;
};
const ButtonKeys kButtonKeys[] = {
    {ID_AFM, "AFM", Qt::ALT | Qt::Key_A, "Show the frequency response page"},
    {ID_FREQ, "FREQ", Qt::ALT | Qt::Key_F, "Show the frequency counter page"},
    {ID_PROG, "PROG", Qt::ALT | Qt::Key_P, "Show the chip programmer page"},
    {ID_CONNECT, "Connect", Qt::ALT | Qt::Key_C, "Connect to the instrument"},
    {ID_CONFIG, "Config", Qt::ALT | Qt::Key_O, "Choose the serial port"},
};

// The program's main window is a window to a screen reader, not a dialog: Orca reads out all the free text
// of a dialog (the status column, the FREQ page's statistics) whenever it becomes active again, after every
// menu and message box; of a window it says the name.
class CMainWindowAccessible : public QAccessibleWidget {
public:
    explicit CMainWindowAccessible(CMeterDlg* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

}  // namespace

CMeterDlg::CMeterDlg(settings::CProfile profile, QWidget* parent)
    : QDialog(parent),
      m_profile(std::move(profile)),
      m_session(commlink::CPortSettings::Read(m_profile), m_profile, commlink::ReceiveBy::Thread, {*this, *this, this},
                {.post = [this](std::function<void()> event) { Post(std::move(event)); },
                 .portFailed =
                     [this](const std::string& error) {
                         QMessageBox::warning(this, "Error", QString::fromStdString(error));
                     },
                 .portReady = [this](bool) { SetStatusText(m_session.Link().PortSettings().StatusText()); },
                 .lamp = [this](commlink::Lamp lamp, commlink::LampColour colour) { ShowLamp(lamp, colour); },
                 .beep = [] { QApplication::beep(); },
                 .afterEvent =
                     [this] {
                         ShowChipExchange();
                         FollowCloseQuestion();
                     }}),
      m_greenLamp(dialogs::LoadPicture(":/meter/148.png")),
      m_redLamp(dialogs::LoadPicture(":/meter/149.png")),
      m_activityLamps(
          [this] {
              for (const commlink::Lamp lamp : {commlink::Lamp::DataTx, commlink::Lamp::DataRx})
                  PaintLamp(lamp, m_activityColours[static_cast<std::size_t>(lamp)]);
          },
          this) {
    dialogs::InstallAccessible<CMeterDlg, CMainWindowAccessible>();
    dialogs::BuildDialog(this, kTemplate);
    for (const LampWords& words : kLamps) {
        const bool green = words.lamp == Lamp::Error;  // the colours the window opens with
        dialogs::Control(this, words.id)->setAccessibleName(green ? words.green : words.red);
    }
    for (const ButtonKeys& button : kButtonKeys) {
        auto* control = dialogs::ControlAs<dialogs::CBitmapButton>(this, button.id);
        control->setAccessibleName(button.name);
        control->SetShortcut(button.keys, button.what);
    }
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(dialogs::ProgramIcon(":/meter/128"));
    // Lamps and readouts change with every reply, far more often than a screen shows pictures.
    new dialogs::CPresentPacer(this);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_session.Engine().OnTimer();
        ShowChipExchange();
        FollowCloseQuestion();
    });
    // An adapter pulled out and plugged in again is taken up again, and the page shown measured on.
    m_session.Link().FollowDevice(true);
    if (const int watch = m_session.Link().DeviceWatchDescriptor(); watch >= 0) {
        auto* deviceEvents = new QSocketNotifier(watch, QSocketNotifier::Read, this);
        connect(deviceEvents, &QSocketNotifier::activated, this, [this] { m_session.Link().TakeDeviceEvents(); });
    }

    const auto onClick = [this](int id, auto handler) {
        connect(dialogs::ControlAs<QAbstractButton>(this, id), &QAbstractButton::clicked, this, handler);
    };
    for (const PageEntry& entry : PAGES) onClick(entry.buttonId, [this, page = entry.page] { SelectPage(page); });
    onClick(ID_CONNECT, [this] { OnConnect(); });
    onClick(ID_CONFIG, [this] { OnConfig(); });

    // A log can fail with no page shown (its pause mark is written as the FREQ page goes): the window tells.
    // Queued, as a failure found while the state machine hands over a count must not open a message box,
    // with its event loop, inside the state machine's handler.
    m_session.Counter().OnLogFailure([this](const std::filesystem::path& path, std::error_code error) {
        const QString message = counter::LogStoppedMessage(path, error);
        QMetaObject::invokeMethod(
            this, [this, message] { QMessageBox::warning(this, "Error", message); }, Qt::QueuedConnection);
    });

    // Config's keys while it is greyed: they tell why, where a disabled button would leave the keys
    // without a word (a screen reader then only echoes the letter).
    m_pConfigGreyed = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_O), this);
    m_pConfigGreyed->setEnabled(false);
    connect(m_pConfigGreyed, &QShortcut::activated, this, [this] {
        QApplication::beep();
        QMessageBox::information(this, "Config", CONFIG_GREYED_TEXT);
    });

    auto* about = new QShortcut(QKeySequence::HelpContents, this);
    connect(about, &QShortcut::activated, this, &CMeterDlg::OnAbout);

    // Told once, as the window appears: every page then works with the defaults without a word.
    if (std::string problem = m_profile.StartProblem(); !problem.empty()) {
        QMetaObject::invokeMethod(
            this, [this, problem] { QMessageBox::warning(this, "Error", QString::fromStdString(problem)); },
            Qt::QueuedConnection);
    }
}

CMeterDlg::~CMeterDlg() {
    // The receive thread must end before the window it posts to goes away.
    m_session.Link().ClosePort();
    DeletePage();
    delete m_pCloseQuestion;
}

// ---- page selection -----------------------------------------------------------------------------------

void CMeterDlg::SelectPage(MeterPage page) {
    // No count comes while another page is shown; the log and the statistics go on when FREQ is back.
    const bool counterPaused = m_session.Shown().counter && page != PAGE_FREQ;
    // A page chosen by its shortcut from one of its controls keeps the focus on the new page: on the same
    // control when the page is shown again, on its first control otherwise. Taken before the old page goes,
    // or Qt hands the focus to the first button of the window on the way.
    QWidget* focus = focusWidget();
    const bool focusOnPage = focus && m_pShownPage && m_pShownPage->Widget()->isAncestorOf(focus);
    const QString focusName = focusOnPage && page == m_session.Engine().GetPage() ? focus->objectName() : QString();
    if (focusOnPage) focus->clearFocus();
    DeletePage();
    m_session.Engine().SetPage(page);
    if (counterPaused) m_session.Counter().Pause();
    const auto entry = std::find_if(PAGES.begin(), PAGES.end(), [page](const PageEntry& e) { return e.page == page; });
    if (entry == PAGES.end()) return;
    m_pShownPage = entry->create(PageContext{m_profile, this, m_session});
    m_session.Show({m_pShownPage->CounterData(), m_pShownPage->SweepData(), m_pShownPage->ProgrammerData()});
    ShowChipExchange();
    QWidget* shown = m_pShownPage->Widget();
    m_pShownPage->ShowMeasuring(m_session.Engine().GetMeasuring());
    shown->move(0, 0);
    shown->lower();  // the button column stays on top where the page reaches under it
    shown->show();
    if (focusOnPage) FocusOnPage(*shown, focusName);
}

void CMeterDlg::FocusOnPage(QWidget& shown, const QString& name) {
    if (auto* same = name.isEmpty() ? nullptr : shown.findChild<QWidget*>(name); same && same->isVisibleTo(&shown)) {
        same->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget* next = shown.nextInFocusChain(); next && next != &shown; next = next->nextInFocusChain()) {
        if (shown.isAncestorOf(next) && next->isVisibleTo(&shown) && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void CMeterDlg::DeletePage() {
    if (!m_pShownPage) return;
    m_pShownPage->SaveSettings();
    m_pShownPage->Widget()->hide();
    m_session.Show({});
    m_pShownPage.reset();
}

// ---- posted events -----------------------------------------------------------------------------------

void CMeterDlg::Post(std::function<void()> event) {
    QMetaObject::invokeMethod(this, std::move(event), Qt::QueuedConnection);
}

void CMeterDlg::ShowChipExchange() {
    if (m_pShownPage) m_pShownPage->ShowChipExchange(m_session.Requests().ChipExchangeRunning());
}

// ---- buttons ------------------------------------------------------------------------------------------

void CMeterDlg::UsePortForThisRun(std::string port) { m_session.Link().PortSettings().m_strPort = std::move(port); }

void CMeterDlg::OnConnect() {
    m_session.Engine().OnConnect();
    ShowChipExchange();
}

void CMeterDlg::OnConfig() {
    std::string& port = m_session.Link().PortSettings().m_strPort;
    commlink::CSelectPort dialog(this);
    dialog.m_nSelection = commlink::PreselectedPortIndex(port);
    dialog.m_strDevice = port;
    dialog.m_LineSettings = m_session.Link().PortSettings();
    if (dialog.exec() != QDialog::Accepted) return;
    port = commlink::PortAfterSelection(port, dialog.m_nSelection, dialog.m_strDevice);
    const std::error_code error = m_profile.WriteString(commlink::kComSection, "Port", port);
    // Empty for a file that the window said at its opening it would leave alone.
    if (const std::string text = m_profile.WriteFailureText(error); error && !text.empty())
        QMessageBox::warning(this, "Error", QString::fromStdString(text));
}

void CMeterDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CMeterDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // From the keyboard the menu belongs to the control with the focus, and opens at it rather than
    // wherever the pointer happens to be.
    QWidget* control = childAt(event->pos());
    QPoint place = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        QWidget* focus = focusWidget();
        control = focus && isAncestorOf(focus) ? focus : nullptr;
        // Where the control itself chose a place inside it (the plot's marker, a text cursor), there.
        const QWidget* at = control ? control : this;
        const QRect area(at->mapToGlobal(QPoint(0, 0)), at->size());
        if (!area.contains(place)) place = area.center();
    }
    // A page offers its commands as the actions of the control under the pointer or of the page itself;
    // the hidden ones are those that do not apply now.
    for (QWidget* widget = control; widget && widget != this; widget = widget->parentWidget()) {
        for (QAction* action : widget->actions())
            if (action->isVisible()) menu.addAction(action);
    }
    if (!menu.isEmpty()) menu.addSeparator();
    menu.addAction("&About Meter...", this, &CMeterDlg::OnAbout);
    menu.exec(place);
}

// ---- closing ------------------------------------------------------------------------------------------

void CMeterDlg::CloseRequest() {
    m_session.Engine().OnCloseRequest();
    ShowChipExchange();
}

void CMeterDlg::AskToClose() {
    // A second close box or Esc while the question is open changes nothing.
    if (m_pCloseQuestion) return;
    const std::string question = CloseQuestion(m_session.Engine().RunningTransfer(), m_session.ChipImage().Changed());
    if (question.empty()) {
        CloseRequest();
        return;
    }
    // Not a child: the progress window keeps this window disabled during a transfer, and would disable the
    // question with it. Shown without a nested event loop, so that the transfer goes on while the user reads.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), QString::fromStdString(question),
                                QMessageBox::Yes | QMessageBox::No);
    box->button(QMessageBox::Yes)->setText(
        QString::fromStdString(programmer::UnsavedImageGoOnKey(programmer::EImageReplacedBy::Closing)));
    box->button(QMessageBox::No)->setText("&Go Back");
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->winId();
    if (box->windowHandle() && windowHandle()) box->windowHandle()->setTransientParent(windowHandle());
    connect(box, &QMessageBox::finished, this, [this](int result) {
        if (result == QMessageBox::Yes && !m_bEnding) CloseRequest();
    });
    m_pCloseQuestion = box;
    box->show();
}

void CMeterDlg::FollowCloseQuestion() {
    if (!m_pCloseQuestion || m_bEnding) return;
    const QString question = QString::fromStdString(
        CloseQuestion(m_session.Engine().RunningTransfer(), m_session.ChipImage().Changed()));
    // Gone as "Go Back": the user asked about a transfer that is over, and closes again if still minded to.
    if (question.isEmpty())
        m_pCloseQuestion->close();
    else if (question != m_pCloseQuestion->text())
        m_pCloseQuestion->setText(question);
}

void CMeterDlg::reject() {
    if (m_bEnding)
        QDialog::reject();
    else
        AskToClose();
}

void CMeterDlg::closeEvent(QCloseEvent* event) {
    if (m_bEnding) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    AskToClose();
}

void CMeterDlg::EndDialog() {
    m_bEnding = true;
    if (m_pCloseQuestion) m_pCloseQuestion->close();
    DeletePage();
    QDialog::reject();
}

// ---- link ---------------------------------------------------------------------------------------------

void CMeterDlg::ShowLamp(commlink::Lamp lamp, commlink::LampColour colour) {
    if (QThread::currentThread() != thread()) {
        Post([this, lamp, colour] { ShowLamp(lamp, colour); });
        return;
    }
    if (lamp != commlink::Lamp::DataTx && lamp != commlink::Lamp::DataRx) {
        PaintLamp(lamp, colour);
        return;
    }
    // "Data TX" turns green and back to red around every byte written, "Data RX" with every reply: thousands
    // of times a second on a fast line. Each shows the colour it has when its frame comes, at most once a
    // frame, and never a colour that a handler took back before it returned.
    m_activityColours[static_cast<std::size_t>(lamp)] = colour;
    m_activityLamps.Request();
}

void CMeterDlg::PaintLamp(commlink::Lamp lamp, commlink::LampColour colour) {
    // Setting the same picture again would still repaint, and "Data TX" mostly ends a frame as it began it.
    commlink::LampColour& onScreen = m_lampPictures[static_cast<std::size_t>(lamp)];
    if (onScreen == colour) return;
    onScreen = colour;
    const LampWords& words = WordsOf(lamp);
    const bool green = colour == commlink::LampColour::Green;
    auto* picture = dialogs::ControlAs<QLabel>(this, words.id);
    picture->setPixmap(green ? m_greenLamp : m_redLamp);
    // Told to a screen reader as a change of name, only where the colour did change.
    dialogs::SetToldName(picture, green ? words.green : words.red);
}

// ---- timer --------------------------------------------------------------------------------------------

void CMeterDlg::StartTimer(int milliseconds) { m_timer.start(milliseconds); }

void CMeterDlg::StopTimer() { m_timer.stop(); }

// ---- window -------------------------------------------------------------------------------------------

void CMeterDlg::ShowMeasuring(Measuring measuring) {
    if (m_pShownPage) m_pShownPage->ShowMeasuring(measuring);
}

void CMeterDlg::EnableConfig(bool enabled) {
    dialogs::Control(this, ID_CONFIG)->setEnabled(enabled);
    // One of the two takes Alt+O: both at once would be ambiguous, and Qt would run neither.
    m_pConfigGreyed->setEnabled(!enabled);
}

void CMeterDlg::SetStatusText(const std::string& text) {
    m_strStatus = text;
    ShowStatus();
}

void CMeterDlg::AppendStatusText(const std::string& text) {
    m_strStatus += text;
    ShowStatus();
}

void CMeterDlg::ShowIdentification(const std::string& text) {
    AppendStatusText("\r\n" + text);
    dialogs::Tell(this, "Connected: " + QString::fromStdString(text));
}

void CMeterDlg::ExplainLinkLost(commlink::LinkLoss why) {
    // The column is narrow: it names the port by its own name; the tip has the whole path.
    const std::string& port = m_session.Link().PortSettings().m_strPort;
    AppendStatusText("\r\n\r\n" + commlink::LinkLostAdvice(why, commlink::ShortPortName(port)));
    dialogs::Control(this, ID_STATUS)->setToolTip(QString::fromStdString(commlink::LinkLostAdvice(why, port)));
    // As the column reads: a connect that failed must not sound like one that worked.
    dialogs::Tell(this, QString::fromStdString(pacing::NewLines({}, m_strStatus)));
}

void CMeterDlg::ShowStatus() {
    // The column is narrow: a device path on the first line is shown by its own name, and where even that
    // is too wide, with its middle left out. The tip has the whole path.
    auto* label = dialogs::ControlAs<QLabel>(this, ID_STATUS);
    QString shown = StatusText();
    QString tip;
    const std::string& portName = m_session.Link().PortSettings().m_strPort;
    const QString port = QString::fromStdString(portName);
    if (shown.startsWith(port + '\n')) {
        const QString name = QString::fromStdString(commlink::ShortPortName(portName));
        const QString fitted = label->fontMetrics().elidedText(name, Qt::ElideMiddle, label->contentsRect().width());
        if (fitted != port) tip = port;
        shown.replace(0, port.size(), fitted);
    }
    label->setText(shown);
    label->setToolTip(tip);
}

QString CMeterDlg::StatusText() const {
    QString text = QString::fromStdString(m_strStatus);
    text.replace("\r\n", "\n");
    return text;
}

void CMeterDlg::ShowMessage(const std::string& text) {
    QMessageBox::information(this, windowTitle(), QString::fromStdString(text));
}

// ---- progress window ----------------------------------------------------------------------------------

void CMeterDlg::ProgressOpen() { (void)m_Progress.Open(this); }
void CMeterDlg::ProgressClose() {
    m_Progress.Close();
    // Before whatever the end of the transfer shows ("Upgrade completed"), not under it.
    FollowCloseQuestion();
}
void CMeterDlg::ProgressSetLimits(int lower, int upper) { m_Progress.SetLimits(lower, upper); }
void CMeterDlg::ProgressSetLabel(const std::string& text) { m_Progress.SetLabel(QString::fromStdString(text)); }
void CMeterDlg::ProgressSetPosition(int position) { m_Progress.SetPosition(position); }

}  // namespace control
