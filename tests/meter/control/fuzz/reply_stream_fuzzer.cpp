// Fuzz target for what the instrument sends back. The input is a little program of events on the state
// machine's virtual clock: bytes from the line, cut into chunks as the receive thread may read them and
// gathered by the link's own reply framing; the clock running on; and what the user does in between
// (Connect, another page, a chip read or write, a firmware upgrade, closing the window). Nothing the
// instrument sends may crash the program or leave it stuck: after every event either an exchange is
// bounded by the timer, or nothing is awaited and the user can go on.
//
// The states that await nothing, read from the engine: Idle (it stops the timer), and UpgradeFailed (it
// stops the timer and shows its message). UpgradeTransfer after the loader's halt 'F' is not one of them,
// since the line's time limit is started again. And every state is left without a timer after the link
// was lost (a timer expiry closes the port): the user then can only, and must be able to, press Connect.

// Project
#include "session/meter_codes.h"
#include "session/protocol_engine.h"
#include "link/comm_link.h"
#include "meter/control/fake_protocol_host.h"

// Standard
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <span>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// The test host on its virtual clock, with the reply gathered by the real link: the receive thread's side
// of CCommLink takes the chunks, and its notices wait in a queue as they wait in the window's.
class CLinkedHost final : public control::testing::FakeProtocolHost, public commlink::CCommEvents {
public:
    CLinkedHost() : m_link(*this) {}

    void Take(std::span<const std::uint8_t> chunk) { m_link.TakeReceivedBytes(chunk); }
    // The rest of the reply in progress, all of one value: long replies (a sweep, a chip image) in one step.
    void Complete(std::uint8_t value) { Take(std::vector<std::uint8_t>(m_link.Expected(), value)); }
    void DeliverNotices() {
        while (!m_notices.empty()) {
            const std::uint32_t notice = m_notices.front();
            m_notices.pop_front();
            engine->OnCommResponse(notice);
        }
    }

    std::uint32_t ExpectReply(std::uint16_t count) override { return m_link.ExpectReply(count); }
    [[nodiscard]] std::span<const std::uint8_t> Reply() const override { return m_link.Reply(); }
    [[nodiscard]] std::chrono::milliseconds SinceLastReplyByte() const override { return m_link.SinceLastByte(); }

    void PostCommResponse(std::uint32_t exchange) override { m_notices.push_back(exchange); }

    // The block of the programmer page's last request, which its verify reads with.
    std::vector<std::uint8_t> chipBlock;
    void ShowLamp(commlink::Lamp, commlink::LampColour) override {}
    void Beep() override {}
    void PostDeviceLost() override {}

private:
    commlink::CCommLink m_link;
    std::deque<std::uint32_t> m_notices;
};

// Reads the program's operands; past the end every operand is 0.
class CProgram {
public:
    CProgram(const std::uint8_t* data, std::size_t size) : m_data(data, size) {}
    [[nodiscard]] bool Done() const { return m_pos >= m_data.size(); }
    std::uint8_t Byte() { return Done() ? 0 : m_data[m_pos++]; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    std::span<const std::uint8_t> Bytes(std::size_t count) {
        const std::span<const std::uint8_t> bytes = m_data.subspan(m_pos, std::min(count, m_data.size() - m_pos));
        m_pos += bytes.size();
        return bytes;
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
};

enum Op : std::uint8_t {
    RECEIVE,          // count, then that many bytes in one chunk
    COMPLETE_REPLY,   // value
    ADVANCE_CLOCK,    // milliseconds, 16 bits
    CONNECT,          // whether the port opens
    SELECT_PAGE,      // page code
    CHIP_SIZE,        // the programmer page's chip size, 16 bits, cut to 4 KiB
    CHIP_READ,        // block length, then the block
    CHIP_WRITE,       // block length, then the block
    FIRMWARE_UPGRADE, // image length, then the image
    CLOSE_REQUEST,
    OP_COUNT,
};
// On an op's byte: the reply notices queued so far are left waiting behind this event.
constexpr std::uint8_t KEEP_NOTICES_QUEUED = 0x80;

bool UserEvent(Op op) { return op >= CONNECT; }

void Run(CLinkedHost& host, control::CProtocolEngine& engine, Op op, CProgram& program) {
    switch (op) {
    case RECEIVE:
        host.Take(program.Bytes(program.Byte()));
        break;
    case COMPLETE_REPLY:
        host.Complete(program.Byte());
        break;
    case ADVANCE_CLOCK:
        host.Advance(program.Word());
        break;
    case CONNECT:
        host.openSucceeds = (program.Byte() & 1) == 0;
        engine.OnConnect();
        break;
    case SELECT_PAGE: {
        const auto page = static_cast<control::MeterPage>(program.Byte() % 4);
        host.shownPage = page;
        engine.SetPage(page);
        break;
    }
    case CHIP_SIZE:
        host.programmer.buffer.assign(program.Word() % 4097, 0xFF);
        break;
    case CHIP_READ:
    case CHIP_WRITE: {
        const std::span<const std::uint8_t> block = program.Bytes(program.Byte());
        host.chipBlock.assign(block.begin(), block.end());
        if (op == CHIP_READ)
            engine.OnChipRead(block);
        else
            engine.OnChipWrite(block);
        break;
    }
    case FIRMWARE_UPGRADE:
        engine.OnFwUpgrade(program.Bytes(program.Byte()));
        break;
    case CLOSE_REQUEST:
        engine.OnCloseRequest();
        break;
    case OP_COUNT:
        break;
    }
}

bool AwaitsNothing(control::State state) {
    return state == control::State::Idle || state == control::State::UpgradeFailed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CLinkedHost host;
    control::CProtocolEngine engine(host);
    host.engine = &engine;
    host.programmer.buffer.assign(256, 0xFF);
    // As the programmer page does: a write that ended well is verified by reading the chip, a request
    // made while the engine is still in its handler.
    host.programmer.onVerify = [&] { engine.OnChipRead(host.chipBlock); };
    // Moving the progress bar lets the window thread run, so reply notices kept waiting arrive then.
    host.onProgressPosition = [&](int) { host.DeliverNotices(); };

    CProgram program(data, size);
    while (!program.Done() && !host.ended) {
        const std::uint8_t code = program.Byte();
        const auto op = static_cast<Op>((code & 0x7F) % OP_COUNT);
        // The progress window keeps the main window and its pages disabled, so the user does nothing
        // while it is open; a chip or firmware request comes only from the programmer page.
        const bool programmerRequest = op == CHIP_READ || op == CHIP_WRITE || op == FIRMWARE_UPGRADE;
        if ((UserEvent(op) && host.progressOpen) || (programmerRequest && host.shownPage != control::PAGE_PROG)) {
            continue;
        }
        Run(host, engine, op, program);
        if ((code & KEEP_NOTICES_QUEUED) == 0) host.DeliverNotices();
        host.wire.clear();
        if (host.ended) break;

        if (host.TimerRunning()) continue;
        // With no timer nothing more happens by itself, so a progress window left open would keep the main
        // window disabled for good.
        Require(!host.progressOpen);
        // Nothing is awaited, or the link was lost and Connect is there to press.
        Require(AwaitsNothing(engine.GetState()) ||
                (!host.portOpen && !host.lamps[control::Lamp::Connect] && host.configEnabled));
    }
    return 0;
}
