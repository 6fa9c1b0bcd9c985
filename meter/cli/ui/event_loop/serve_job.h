#pragma once

// meter-cli serve: the instrument as a SCPI instrument on a TCP socket, one client at a time, until
// Ctrl+C or a termination request. The link stays open between commands; a link that is lost is opened
// again by the next command that needs the instrument.

// Project
#include "cli/fresh_measurements.h"
#include "cli/scpi_instrument.h"
#include "cli/scpi_session.h"
#include "cli/ui/event_loop/cli_job.h"
#include "cli/ui/event_loop/network_announcement.h"
#include "programmer/chip_image.h"
#include "session/programmer_page_data.h"

// Qt
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// Standard
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace metercli {

class CServeJob final : public CJob, private IScpiInstrument {
public:
    CServeJob(const CliOptions& options, const settings::CProfile& profile, commlink::CPortSettings portSettings);
    ~CServeJob() override;

private:
    // CJob
    bool Prepare() override;
    void Connected(const std::string& identification) override;
    void Interrupted(int exitStatus) override;
    void PortFailed(const std::string& error) override;
    void LinkLost(const std::string& advice) override;
    void DeviceAwaited(const std::string& advice) override;
    void Message(const std::string& text) override;

    // IScpiInstrument
    [[nodiscard]] std::string Identification() const override { return m_strIdentification; }
    void MeasureFrequency(counter::CounterChoices choices) override;
    void Sweep(const afm::CSweepSettings& settings) override;
    void ReadChip(const catalogue::ChipParams& params, std::size_t size) override;
    void WriteChip(const catalogue::ChipParams& params, std::vector<std::uint8_t> image) override;
    void Abandon() override;

    // Runs `request` on a link that is up, connecting first when it is not.
    void WithLink(std::function<void()> request);
    // The instrument could not carry out the request in hand.
    void RequestFailed(const std::string& why);
    // Measuring stops once the result is in: the link is quiet until the next command.
    void StopMeasuring();

    void Accept();
    // Whether --allow lets `peer` connect.
    [[nodiscard]] bool Allowed(const QHostAddress& peer) const;
    void ReadClient();
    void SendToClient(std::string_view bytes);
    void DropClient(const std::string& why);

    std::unique_ptr<CScpiSession> m_pSession;
    QHostAddress m_listenAddress;
    // The networks of --allow; empty: anyone who reaches the address.
    std::vector<std::pair<QHostAddress, int>> m_allowed;
    QTcpServer m_server;
    QTcpSocket* m_pClient = nullptr;
    QString m_strClient;
    // A client that reads none of its answers for this long is dropped.
    QTimer m_stalled;

    std::string m_strIdentification;
    bool m_bListening = false;
    std::unique_ptr<CNetworkAnnouncement> m_pAnnouncement;
    bool m_bLinkUp = false;
    // The request waiting for the link to come up.
    std::function<void()> m_pendingRequest;
    bool m_bRequestInHand = false;

    // The device's own views of the counter and the sweep, which take a result only for the request in
    // hand; the chip image and its programmer view are the session's.
    CFreshCounter m_counter;
    CFreshSweep m_sweep;
    programmer::CChipImage& m_image;
    session::CProgrammerPageData& m_programmer;
};

}  // namespace metercli
