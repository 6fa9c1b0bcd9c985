#pragma once

// The one window of the program: the page shown on the left, and on the right the page buttons, the
// four status lamps, Connect and Config, and the status text. It owns the instrument session for the whole
// run and is its host: the timer, the status text and messages, the progress window; the page shown is the
// session's view of what it shows.

// Project
#include "common/ui/frame_pacer.h"
#include "control/ui/page_table.h"
#include "control/ui/progress_dlg.h"
#include "link/comm_events.h"
#include "programmer/chip_image.h"
#include "session/counter_model.h"
#include "session/instrument_session.h"
#include "session/meter_codes.h"
#include "session/protocol_engine.h"
#include "session/protocol_host.h"
#include "settings/profile.h"

// Qt
#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

// Standard
#include <array>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QMessageBox;
class QShortcut;

namespace dialogs {
class CBitmapButton;
}

namespace control {

// Why Config is greyed, told when its keys are pressed then.
inline constexpr char CONFIG_GREYED_TEXT[] =
    "The port cannot be changed while the instrument is connected: Config is greyed until the link is down.";

class CMeterDlg : public QDialog,
                  private IProtocolTimer,
                  private IProtocolView,
                  private IWindowView {
    Q_OBJECT
public:
    explicit CMeterDlg(settings::CProfile profile, QWidget* parent = nullptr);
    ~CMeterDlg() override;

    // Connects to `port` (in the form of the "Port" key) instead of the settings file's for this run; the
    // file keeps its own. A port chosen with Config is still saved: that is a choice made in the program.
    void UsePortForThisRun(std::string port);

    void SelectPage(MeterPage page);
    void OnConnect();
    void OnConfig();
    void OnAbout();

    [[nodiscard]] const CProtocolEngine& Engine() const { return m_session.Engine(); }
    [[nodiscard]] QString StatusText() const;
    [[nodiscard]] QWidget* PageWidget() const { return m_pShownPage ? m_pShownPage->Widget() : nullptr; }
    [[nodiscard]] CProgressDlg& Progress() { return m_Progress; }
    // The chip image of the programmer page; it lives as long as the window.
    [[nodiscard]] const programmer::CChipImage& ChipImage() const { return m_session.ChipImage(); }
    // The counter that the FREQ page shows; it lives as long as the window.
    [[nodiscard]] const session::CCounterModel& Counter() const { return m_session.Counter(); }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Runs `event` on the window thread once the handler in progress has returned; any thread.
    void Post(std::function<void()> event);

    // IProtocolTimer
    void StartTimer(int milliseconds) override;
    void StopTimer() override;
    // IProtocolView
    void ShowIdentification(const std::string& text) override;
    void ExplainLinkLost(commlink::LinkLoss why) override;
    void ShowMessage(const std::string& text) override;
    // The status shows the port lines until the identification follows them, a second or two later.
    void ShowHelloWaits() override {}
    void EndDialog() override;
    void ProgressOpen() override;
    void ProgressClose() override;
    void ProgressSetLimits(int lower, int upper) override;
    void ProgressSetLabel(const std::string& text) override;
    void ProgressSetPosition(int position) override;
    // IWindowView
    void EnableConfig(bool enabled) override;
    void ShowMeasuring(Measuring measuring) override;
    void SetStatusText(const std::string& text) override;

    // The link's lamps. A change from the receive thread is queued to the window thread. "Connect" and
    // "Error" show a change at once, "Data TX" and "Data RX" at most once a frame.
    void ShowLamp(commlink::Lamp lamp, commlink::LampColour colour);
    void PaintLamp(commlink::Lamp lamp, commlink::LampColour colour);

    void CloseRequest();
    // Closes, after asking where closing would leave a transfer half done or lose the user's image.
    void AskToClose();
    // The question while it is open follows the transfer: its count with the progress window's, and it goes
    // (or becomes the question about the image) once the transfer has ended.
    void FollowCloseQuestion();
    // Tells the programmer page whether a chip exchange runs; called after everything that may start or end
    // one.
    void ShowChipExchange();
    void DeletePage();
    // Gives the focus to the control of the page named `name`, or else to its first control.
    void FocusOnPage(QWidget& shown, const QString& name);
    void AppendStatusText(const std::string& text);
    void ShowStatus();

    settings::CProfile m_profile;
    // The link, the state machine, the programmer's requests, and the counter, the sweep and the chip image,
    // kept while the pages come and go.
    session::CInstrumentSession m_session;
    CProgressDlg m_Progress;
    QTimer m_timer;
    QPixmap m_greenLamp;
    QPixmap m_redLamp;
    std::string m_strStatus;
    std::unique_ptr<CShownPage> m_pShownPage;
    // The question before closing, while it is open.
    QPointer<QMessageBox> m_pCloseQuestion;
    // Alt+O while Config is greyed.
    QShortcut* m_pConfigGreyed = nullptr;
    bool m_bEnding = false;
    // The picture each lamp shows, by commlink::Lamp: the colours the window opens with.
    std::array<commlink::LampColour, commlink::LAMP_COUNT> m_lampPictures{
        commlink::LampColour::Red, commlink::LampColour::Red, commlink::LampColour::Red, commlink::LampColour::Green};
    // What "Data TX" and "Data RX" are to show when their frame comes (the other two places unused).
    std::array<commlink::LampColour, commlink::LAMP_COUNT> m_activityColours = m_lampPictures;
    dialogs::CFramePacer m_activityLamps;
};

}  // namespace control
