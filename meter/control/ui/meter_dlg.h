#pragma once

// The one window of the program: the page shown on the left, and on the right the page buttons, the
// four status lamps, Connect and Config, and the status text. It owns the serial link and runs the
// conversation with the instrument through the state machine.

// Project
#include "common/ui/frame_pacer.h"
#include "control/meter_codes.h"
#include "control/protocol_engine.h"
#include "control/protocol_host.h"
#include "control/ui/page_table.h"
#include "control/ui/progress_dlg.h"
#include "link/comm_events.h"
#include "link/comm_link.h"
#include "link/comm_thread.h"
#include "link/port_settings.h"
#include "link/serial_port.h"
#include "programmer/chip_image.h"
#include "programmer/chip_requests.h"
#include "session/sweep_model.h"
#include "session/counter_model.h"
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

namespace dialogs {
class CBitmapButton;
}

namespace control {

class CMeterDlg : public QDialog,
                  private IProtocolHost,
                  private commlink::CCommEvents,
                  private programmer::IChipRequests {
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

    [[nodiscard]] const CProtocolEngine& Engine() const { return m_engine; }
    [[nodiscard]] QString StatusText() const;
    [[nodiscard]] QWidget* PageWidget() const { return m_pShownPage ? m_pShownPage->Widget() : nullptr; }
    [[nodiscard]] CProgressDlg& Progress() { return m_Progress; }
    // The chip image of the programmer page; it lives as long as the window.
    [[nodiscard]] const programmer::CChipImage& ChipImage() const { return m_chipImage; }
    // The counter that the FREQ page shows; it lives as long as the window.
    [[nodiscard]] const session::CCounterModel& Counter() const { return m_counter; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // programmer::IChipRequests: each request is posted, so it reaches the state machine after the page's
    // handler has returned, and carries a copy of its bytes.
    void RequestChipRead(std::span<const std::uint8_t> block) override;
    void RequestChipWrite(std::span<const std::uint8_t> block) override;
    void RequestFwUpgrade(std::span<const std::uint8_t> image) override;
    [[nodiscard]] bool ChipExchangeRunning() const override;
    // Posts `request`, counted until it has reached the state machine.
    void PostChipRequest(std::function<void()> request);

    // IProtocolHost
    bool OpenPort() override;
    void ClosePort() override;
    std::uint32_t ExpectReply(std::uint16_t count) override;
    void SendByte(std::uint8_t byte) override;
    [[nodiscard]] std::span<const std::uint8_t> Reply() const override;
    [[nodiscard]] std::chrono::milliseconds SinceLastReplyByte() const override;
    void PauseAfterLineByte() override;
    [[nodiscard]] std::chrono::microseconds ByteTime() const override;
    void StartTimer(int milliseconds) override;
    void StopTimer() override;
    void SetLamp(Lamp lamp, bool green) override;
    void EnableConfig(bool enabled) override;
    void ShowMeasuring(Measuring measuring) override;
    void SetStatusText(const std::string& text) override;
    void ShowIdentification(const std::string& text) override;
    void ExplainLinkLost(commlink::LinkLoss why) override;
    void ShowMessage(const std::string& text) override;
    void EndDialog() override;
    void ProgressOpen() override;
    void ProgressClose() override;
    void ProgressSetLimits(int lower, int upper) override;
    void ProgressSetLabel(const std::string& text) override;
    void ProgressSetPosition(int position) override;
    [[nodiscard]] ICounterPageData* CounterPage() override;
    [[nodiscard]] ISweepPageData* SweepPage() override;
    [[nodiscard]] IProgrammerPageData* ProgrammerPage() override;

    // CCommEvents. The response comes from the receive thread and is queued to the window thread; a lamp
    // change is queued when it comes from the receive thread. "Connect" and "Error" show a change at once,
    // "Data TX" and "Data RX" at most once a frame.
    void PostCommResponse(std::uint32_t exchange) override;
    void ShowLamp(commlink::Lamp lamp, commlink::LampColour colour) override;
    void PaintLamp(commlink::Lamp lamp, commlink::LampColour colour);
    void Beep() override;
    void PostDeviceLost() override;

    void CloseRequest();
    // Closes, after asking where closing would leave a transfer half done or lose the user's image.
    void AskToClose();
    // Tells the programmer page whether a chip exchange runs; called after everything that may start or end
    // one.
    void ShowChipExchange();
    void DeletePage();
    void AppendStatusText(const std::string& text);
    void ShowStatus();

    settings::CProfile m_profile;
    commlink::CPortSettings m_portSettings;
    commlink::CCommLink m_link;
    // Programmer requests posted and not yet handed to the state machine.
    int m_nPostedChipRequests = 0;
    std::unique_ptr<commlink::CSerialPort> m_pPort;
    commlink::CommThreadParam m_threadParam;
    CProtocolEngine m_engine;
    CProgressDlg m_Progress;
    QTimer m_timer;
    QPixmap m_greenLamp;
    QPixmap m_redLamp;
    std::string m_strStatus;
    programmer::CChipImage m_chipImage;
    // The sweep's words, latest data and analysis (reference, averaging), kept while the AFM page comes and goes.
    session::CSweepModel m_sweepModel;
    // The counter's choices, readings, statistics and log, kept while the FREQ page comes and goes.
    session::CCounterModel m_counter;
    std::unique_ptr<CShownPage> m_pShownPage;
    // The question before closing, while it is open.
    QPointer<QMessageBox> m_pCloseQuestion;
    bool m_bEnding = false;
    // The picture each lamp shows, by commlink::Lamp: the colours the window opens with.
    std::array<commlink::LampColour, commlink::LAMP_COUNT> m_lampPictures{
        commlink::LampColour::Red, commlink::LampColour::Red, commlink::LampColour::Red, commlink::LampColour::Green};
    // What "Data TX" and "Data RX" are to show when their frame comes (the other two places unused).
    std::array<commlink::LampColour, commlink::LAMP_COUNT> m_activityColours = m_lampPictures;
    dialogs::CFramePacer m_activityLamps;
};

}  // namespace control
