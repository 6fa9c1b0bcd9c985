#include "cli/ui/event_loop/serve_job.h"

// Project
#include "afm/sweep_settings.h"
#include "cli/catalogue_choice.h"
#include "cli/ui/event_loop/chip_job.h"
#include "counter/counter_settings.h"

// Qt
#include <QTcpSocket>

// Standard
#include <algorithm>

namespace metercli {

namespace {

// The largest image a client may send when the catalogue cannot be read to say.
constexpr std::size_t FALLBACK_BLOCK_BYTES = 65536;
// What is read from a client at a time, and what its socket may hold unread: a client that sends faster
// than its commands run is held back by TCP, not by memory here.
constexpr qint64 READ_CHUNK = 4096;
constexpr qint64 READ_BUFFER = 65536;
// Answers waiting for a client that does not read them: no more commands of its are run past this, and it
// is dropped when it reads none of them for STALL_LIMIT.
constexpr qint64 OUTPUT_BACKLOG = 1 << 20;
constexpr std::chrono::seconds STALL_LIMIT{30};

std::size_t LargestChip(const ChipList& list) {
    std::size_t largest = 0;
    for (const ChipListEntry& chip : list.chips) largest = std::max<std::size_t>(largest, chip.bytes);
    return largest > 0 ? largest : FALLBACK_BLOCK_BYTES;
}

QHostAddress ListenAddress(const std::string& text) {
    if (text == "localhost") return QHostAddress(QHostAddress::LocalHost);
    return QHostAddress(QString::fromStdString(text));
}

}  // namespace

CServeJob::CServeJob(const CliOptions& options, const settings::CProfile& profile, commlink::CPortSettings portSettings)
    : CJob(options, profile, std::move(portSettings)),
      m_counter([this](const counter::CounterReading& reading) {
          m_bRequestInHand = false;
          StopMeasuring();
          m_pSession->FrequencyMeasured(reading);
          ReadClient();
      }),
      m_sweep([this](const afm::CSweepData& data) {
          m_bRequestInHand = false;
          StopMeasuring();
          m_pSession->SweepTaken(data);
          ReadClient();
      }),
      m_image(Session().ChipImage()),
      m_programmer(Session().Programmer()) {
    m_programmer.OnRead([this] {
        m_bRequestInHand = false;
        m_pSession->ChipRead(m_image.Bytes());
        ReadClient();
    });
    m_programmer.OnWritten([this] {
        m_bRequestInHand = false;
        m_pSession->ChipWritten();
        ReadClient();
    });
    m_stalled.setSingleShot(true);
    m_stalled.setInterval(STALL_LIMIT);
    QObject::connect(&m_stalled, &QTimer::timeout, [this] { DropClient("it read none of its answers for 30 s"); });
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] { Accept(); });
}

CServeJob::~CServeJob() {
    if (m_pClient) m_pClient->abort();
}

bool CServeJob::Prepare() {
    m_listenAddress = ListenAddress(Options().listenAddress);
    if (m_listenAddress.isNull()) {
        Fail(EXIT_USAGE, "--listen takes an IP address (127.0.0.1, 0.0.0.0, ::1), not '" + Options().listenAddress + "'");
        return false;
    }
    for (const std::string& network : Options().allowedNetworks)
        m_allowed.push_back(QHostAddress::parseSubnet(QString::fromStdString(network)));
    const counter::CCounterSettings counterSettings = counter::CCounterSettings::Load(Profile());
    const ChipList chips = ListChips({}, Options().catalogueFile);
    ScpiStart start{{counterSettings.gateIndex, counterSettings.inputIndex},
                    afm::CSweepSettings::Load(Profile()),
                    Options().catalogueFile,
                    LargestChip(chips),
                    SUITE_VERSION,
                    chips.error.empty() ? chips.note : "no chip catalogue: " + chips.error};
    // Said before a client finds out by a failing PROGram command.
    if (!start.noCatalogue.empty())
        Warn(start.noCatalogue +
             ". The PROGram commands answer an error; --catalogue FILE names one");
    m_pSession = std::make_unique<CScpiSession>(static_cast<IScpiInstrument&>(*this), std::move(start),
                                                [this](std::string_view bytes) { SendToClient(bytes); });
    Session().Show({&m_counter, &m_sweep, &m_programmer});
    Session().Engine().SetPage(control::PAGE_NONE);
    // The clients stay while an adapter is pulled out and plugged in again.
    Session().Link().FollowDevice(true);
    return true;
}

void CServeJob::Connected(const std::string& identification) {
    m_strIdentification = identification;
    m_bLinkUp = true;
    if (!m_bListening) {
        if (!m_server.listen(m_listenAddress, Options().listenPort)) {
            Fail(EXIT_CANNOT_LISTEN, "cannot listen on " + Options().listenAddress + ":" +
                                      std::to_string(Options().listenPort) + ": " +
                                      m_server.errorString().toStdString());
            return;
        }
        m_bListening = true;
        if (!m_listenAddress.isLoopback() && m_allowed.empty()) {
            Warn("listening on " + Options().listenAddress +
                 ": SCPI has no authentication, so anyone who can reach this address can drive the instrument "
                 "and write its chips");
        } else if (!m_listenAddress.isLoopback()) {
            std::string networks;
            for (const std::string& network : Options().allowedNetworks)
                networks += (networks.empty() ? "" : ", ") + network;
            Warn("listening on " + Options().listenAddress + " for clients of " + networks + " only");
        }
        QString address = m_server.serverAddress().toString();
        if (m_server.serverAddress().protocol() == QAbstractSocket::IPv6Protocol) address = "[" + address + "]";
        PrintLine("serving SCPI on " + address.toStdString() + ":" + std::to_string(m_server.serverPort()));
        if (Options().announce)
            m_pAnnouncement = std::make_unique<CNetworkAnnouncement>(
                Options().listenAddress, m_server.serverPort(), m_strIdentification, SUITE_VERSION,
                [this](const std::string& line) { Warn(line); });
    }
    if (m_pendingRequest) std::exchange(m_pendingRequest, nullptr)();
}

// ---- the instrument's side ----------------------------------------------------------------------------

void CServeJob::WithLink(std::function<void()> request) {
    m_bRequestInHand = true;
    if (m_bLinkUp) {
        request();
        return;
    }
    m_pendingRequest = std::move(request);
    Session().Engine().OnConnect();
}

void CServeJob::StopMeasuring() {
    // The cycle ends in Idle after the exchange under way.
    Session().Engine().SetPage(control::PAGE_NONE);
}

void CServeJob::MeasureFrequency(counter::CounterChoices choices) {
    WithLink([this, choices] {
        m_counter.Want(choices);
        control::CProtocolEngine& engine = Session().Engine();
        engine.SetPage(control::PAGE_FREQ);
        // A link at rest starts its cycle again from the hello; a cycle under way turns to the counter at
        // its next reply.
        if (engine.GetState() == control::State::Idle) engine.OnConnect();
    });
}

void CServeJob::Sweep(const afm::CSweepSettings& settings) {
    WithLink([this, settings] {
        m_sweep.Want(settings);
        control::CProtocolEngine& engine = Session().Engine();
        engine.SetPage(control::PAGE_AFM);
        if (engine.GetState() == control::State::Idle) engine.OnConnect();
    });
}

void CServeJob::ReadChip(const catalogue::ChipParams& params, std::size_t size) {
    WithLink([this, params, size] {
        m_image.Fit("chip", size);
        m_image.BeginRead(programmer::EChipRead::Read);
        Session().Engine().SetPage(control::PAGE_PROG);
        Session().Requests().RequestChipRead(params.bytes);
    });
}

void CServeJob::WriteChip(const catalogue::ChipParams& params, std::vector<std::uint8_t> image) {
    WithLink([this, params, image = std::move(image)] {
        m_image.Fit("chip", image.size());
        std::copy(image.begin(), image.end(), m_image.Buffer().begin());
        m_image.ForgetRead();
        Session().Engine().SetPage(control::PAGE_PROG);
        Session().Requests().RequestChipWrite(params.bytes);
    });
}

void CServeJob::Abandon() {
    // The instrument has no command that stops a count under way: its reply is waited for and dropped, and
    // no cycle follows it.
    m_bRequestInHand = false;
    m_pendingRequest = nullptr;
    m_counter.Forget();
    m_sweep.Forget();
    StopMeasuring();
}

void CServeJob::RequestFailed(const std::string& why) {
    m_counter.Forget();
    m_sweep.Forget();
    m_pendingRequest = nullptr;
    if (!m_bRequestInHand) return;
    m_bRequestInHand = false;
    m_pSession->RequestFailed({scpi::HARDWARE_MISSING, why});
    ReadClient();
}

void CServeJob::PortFailed(const std::string& error) {
    m_bLinkUp = false;
    // Without the instrument at the start there is nothing to serve.
    if (!m_bListening) {
        CJob::PortFailed(error);
        return;
    }
    RequestFailed(error);
}

void CServeJob::LinkLost(const std::string& advice) {
    m_bLinkUp = false;
    if (!m_bListening) {
        CJob::LinkLost(advice);
        return;
    }
    // Between commands a lost link is only told to the command that next needs it.
    if (m_bRequestInHand) Warn("No device. " + advice);
    RequestFailed("No device. " + advice);
}

void CServeJob::DeviceAwaited(const std::string& advice) {
    if (!m_bListening) {
        CJob::DeviceAwaited(advice);
        return;
    }
    // A measurement in hand is taken once the device is back, as the page it measures goes on; a chip
    // exchange cut off is not done again, and fails as on any lost link.
    const control::MeterPage page = Session().Engine().GetPage();
    if (!m_bRequestInHand || (page != control::PAGE_FREQ && page != control::PAGE_AFM)) {
        LinkLost(advice);
        return;
    }
    m_bLinkUp = false;
    Warn("No device. " + advice);
}

void CServeJob::Message(const std::string& text) {
    if (!Finished()) Warn(text);
}

void CServeJob::Interrupted(int) {
    m_server.close();
    m_pAnnouncement.reset();
    if (m_pClient) DropClient({});
    // Serving ends with Ctrl+C or a termination request: that is its normal end, also in the middle of a chip
    // write, which is told on standard error as the client's connection is gone.
    if (const std::optional<std::string> stopped = StoppedChipWriteText(Session().Engine())) {
        Warn(*stopped);
        HoldExitAfterClose(INSTRUMENT_GIVES_UP);
    }
    Finish(EXIT_DONE);
}

// ---- the client's side --------------------------------------------------------------------------------

bool CServeJob::Allowed(const QHostAddress& peer) const {
    // A listen on "::" takes IPv6 clients only (Qt's AnyIPv6), so an IPv4 client never comes as ::ffff:a.b.c.d.
    return m_allowed.empty() ||
           std::any_of(m_allowed.begin(), m_allowed.end(),
                       [&peer](const std::pair<QHostAddress, int>& network) { return peer.isInSubnet(network); });
}

void CServeJob::Accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (!Allowed(socket->peerAddress())) {
            Warn("refused client " + socket->peerAddress().toString().toStdString() + ":" +
                 std::to_string(socket->peerPort()) + ": not of a network that --allow names");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A script that closes its session and opens the next at once: the new connection can come before
        // the event loop has seen the old one end. A look at the old socket now notices that end (and drops
        // the client) rather than refuse the newcomer.
        if (m_pClient) m_pClient->waitForReadyRead(0);
        if (m_pClient || Finished()) {
            socket->write("-200,\"Execution error;another client is connected\"\n");
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            continue;
        }
        m_pClient = socket;
        m_strClient = socket->peerAddress().toString() + ":" + QString::number(socket->peerPort());
        socket->setReadBufferSize(READ_BUFFER);
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket, &QTcpSocket::readyRead, [this] { ReadClient(); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, [this] {
            if (!m_pClient) return;
            if (m_pClient->bytesToWrite() <= OUTPUT_BACKLOG) {
                m_stalled.stop();
            } else {
                m_stalled.start();  // it reads: its time starts again
            }
            ReadClient();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, [this] { DropClient("it left"); });
        Warn("client " + m_strClient.toStdString() + " connected");
    }
}

void CServeJob::ReadClient() {
    char chunk[READ_CHUNK];
    while (m_pClient && !m_pSession->Waiting() && m_pClient->bytesToWrite() <= OUTPUT_BACKLOG &&
           m_pClient->bytesAvailable() > 0) {
        const qint64 got = m_pClient->read(chunk, READ_CHUNK);
        if (got <= 0) break;
        m_pSession->Receive({chunk, static_cast<std::size_t>(got)});
    }
    if (m_pClient && m_pSession->InputEnded()) {
        // The error line goes out before the connection ends.
        m_pClient->flush();
        DropClient("it sent a block larger than any chip; closed after the error");
    }
}

void CServeJob::SendToClient(std::string_view bytes) {
    if (!m_pClient) return;
    m_pClient->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (m_pClient->bytesToWrite() > OUTPUT_BACKLOG && !m_stalled.isActive()) m_stalled.start();
}

void CServeJob::DropClient(const std::string& why) {
    if (!m_pClient) return;
    if (!why.empty()) Warn("client " + m_strClient.toStdString() + ": " + why);
    m_pSession->ClientGone();
    QTcpSocket* client = std::exchange(m_pClient, nullptr);
    m_stalled.stop();
    client->disconnect();
    client->abort();
    client->deleteLater();
}

}  // namespace metercli
