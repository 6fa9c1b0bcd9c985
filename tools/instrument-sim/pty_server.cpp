/*
 * Connects the simulated instrument to a real pseudo-terminal in a single-threaded poll loop. Each
 * round sleeps until a signal, traffic or the next timer, feeds what the meter sent to the
 * instrument, then collects due replies in m_pending and writes as much as the terminal accepts.
 * When the instrument vanishes, the device is kept until its last bytes are read or time runs out,
 * then closed, and either the program ends or a new device opens later.
 */
#include "instrument-sim/pty_server.h"

// Project
#include "instrument-sim/signal_descriptor.h"

// System
#include <poll.h>
#include <unistd.h>

// Standard
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {

using std::chrono::nanoseconds;

namespace {

// Closing the master throws away whatever the slave side has not read yet, so a vanishing waits for
// the meter to take the bytes sent before it, at least the first time and at most the second: the
// pseudo-terminal hands written bytes on with a short delay.
constexpr nanoseconds VANISH_LINGER_MINIMUM{std::chrono::milliseconds{20}};
constexpr nanoseconds VANISH_LINGER_MAXIMUM{std::chrono::milliseconds{250}};
// Polling does not report that the meter has read its bytes, so this has to be checked on a timer.
constexpr nanoseconds VANISH_CHECK_INTERVAL{std::chrono::milliseconds{5}};

// How long to look away from a master that reports a hang-up before polling it again.
constexpr nanoseconds HANG_UP_RETRY{std::chrono::milliseconds{50}};

timespec ToTimespec(nanoseconds duration) {
    // A wake time already past gives a negative duration, which ppoll would reject; zero makes it
    // return at once. 1.5 s becomes 1 s and 500,000,000 ns.
    duration = std::max(duration, nanoseconds{0});
    return {static_cast<time_t>(duration.count() / 1'000'000'000), static_cast<long>(duration.count() % 1'000'000'000)};
}

}  // namespace

CPtyServer::CPtyServer(CInstrument& instrument, CTranscript* transcript, std::ostream& announcements,
                       std::ostream& errors, ServerSettings settings)
    : m_instrument(instrument),
      m_transcript(transcript),
      m_announcements(announcements),
      m_errors(errors),
      m_settings(std::move(settings)),
      m_start(std::chrono::steady_clock::now()) {
    if (m_settings.link) m_link = std::make_unique<CDeviceLink>(*m_settings.link);
}

int CPtyServer::Run() {
    const CSignalDescriptor signals;
    if (signals.Descriptor() < 0) {
        m_errors << "instrument-sim: signalfd: " << std::strerror(errno) << '\n';
        return 1;
    }
    if (!OpenDevice()) return 1;
    std::optional<nanoseconds> reappearAt;
    for (;;) {
        nanoseconds now = Now();
        std::optional<nanoseconds> wake = m_instrument.NextEventTime();
        const std::optional<nanoseconds> vanishCheck =
            m_vanishedAt ? std::optional<nanoseconds>(now + VANISH_CHECK_INTERVAL) : std::nullopt;
        for (const std::optional<nanoseconds>& other : {reappearAt, m_listenAgainAt, vanishCheck}) {
            if (other) wake = wake ? std::min(*wake, *other) : *other;
        }
        // poll skips an entry with a negative descriptor, so the loop keeps its timers and signals
        // while no device is open.
        pollfd descriptors[2] = {{signals.Descriptor(), POLLIN, 0}, {-1, 0, 0}};
        if (m_device) {
            descriptors[1].fd = m_device->MasterDescriptor();
            // POLLOUT is asked for only with bytes waiting; a writable master would otherwise wake
            // the loop at once, over and over.
            descriptors[1].events = static_cast<short>((m_listenAgainAt ? 0 : POLLIN) | (m_pending.empty() ? 0 : POLLOUT));
        }
        const timespec timeout = ToTimespec(wake ? *wake - now : nanoseconds{0});
        // With no timer set the null timeout waits without limit. An interrupted wait is no
        // failure and the round simply goes on.
        if (::ppoll(descriptors, 2, wake ? &timeout : nullptr, nullptr) < 0 && errno != EINTR) {
            m_errors << "instrument-sim: poll: " << std::strerror(errno) << '\n';
            return 1;
        }
        if (descriptors[0].revents & POLLIN) {
            signals.Consume();
            Note("stopped");
            return 0;
        }
        now = Now();
        if (m_listenAgainAt && now >= *m_listenAgainAt) m_listenAgainAt.reset();
        if (descriptors[1].revents & POLLIN) {
            ReadFromMeter();
        } else if (descriptors[1].revents & POLLHUP) {
            m_listenAgainAt = now + HANG_UP_RETRY;
        }

        // Runs after the read, so an answer that is due at once goes out in the same round.
        const LineOutput output = m_instrument.Advance(Now());
        m_pending.insert(m_pending.end(), output.bytes.begin(), output.bytes.end());
        if (m_device && !m_pending.empty()) WritePending();
        // Starts the linger. The instrument reports a vanishing once, since its later Advance
        // calls return nothing until Reconnect.
        if (output.vanished) m_vanishedAt = Now();
        if (m_vanishedAt && MeterHasTakenEverything(Now())) {
            CloseDevice();
            if (!m_settings.reappearAfter) return 0;
            reappearAt = Now() + *m_settings.reappearAfter;
        }
        if (reappearAt && Now() >= *reappearAt) {
            reappearAt.reset();
            // Reconnect waits until the new device is open, so the instrument starts listening
            // only when a meter can reach it.
            if (!OpenDevice()) return 1;
            m_instrument.Reconnect();
        }
    }
}

bool CPtyServer::OpenDevice() {
    std::string error;
    m_device = CPseudoTerminal::Open(error);
    if (!m_device) {
        m_errors << "instrument-sim: " << error << '\n';
        return false;
    }
    if (m_link) {
        // The link is set before the path is announced, so a program that waits for the
        // announcement finds it already pointing at the new device.
        error = m_link->PointAt(m_device->DevicePath());
        if (!error.empty()) {
            m_errors << "instrument-sim: " << error << '\n';
            return false;
        }
    }
    m_listenAgainAt.reset();
    m_announcements << m_device->DevicePath() << '\n' << std::flush;
    Note(("serving on " + m_device->DevicePath()).c_str());
    return true;
}

bool CPtyServer::MeterHasTakenEverything(nanoseconds now) const {
    // Needs both m_vanishedAt and an open device. With nothing pending or unread, 15 ms is still
    // too early and 30 ms is enough; at 250 ms the answer is yes whatever is left.
    const nanoseconds lingered = now - *m_vanishedAt;
    if (lingered >= VANISH_LINGER_MAXIMUM) return true;
    return lingered >= VANISH_LINGER_MINIMUM && m_pending.empty() && m_device->UnreadBytes() == 0;
}

void CPtyServer::CloseDevice() {
    // Whatever could not be written before the device went is lost with it.
    m_vanishedAt.reset();
    m_pending.clear();
    m_device.reset();
    if (m_link) m_link->Remove();
    Note("device vanished");
}

void CPtyServer::ReadFromMeter() {
    std::uint8_t buffer[4096];
    for (;;) {
        // The master is non-blocking, so the loop drains it and leaves when read has nothing more
        // to give.
        const ssize_t got = ::read(m_device->MasterDescriptor(), buffer, sizeof buffer);
        if (got > 0) {
            const std::span<const std::uint8_t> bytes(buffer, static_cast<std::size_t>(got));
            const nanoseconds now = Now();
            if (m_transcript) m_transcript->Received(bytes, now);
            m_instrument.Receive(bytes, now);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // EIO: nobody holds the slave side any more.
        if (got < 0 && errno == EIO) m_listenAgainAt = Now() + HANG_UP_RETRY;
        return;
    }
}

void CPtyServer::WritePending() {
    const ssize_t written = ::write(m_device->MasterDescriptor(), m_pending.data(), m_pending.size());
    if (written < 0) {
        // A full terminal or an interrupted call keeps the bytes for a later round; on other
        // errors they are dropped, so the loop does not keep retrying a write that fails.
        if (errno != EAGAIN && errno != EINTR) m_pending.clear();
        return;
    }
    const auto count = static_cast<std::size_t>(written);
    if (m_transcript) m_transcript->Sent(std::span<const std::uint8_t>(m_pending.data(), count), Now());
    // A write may take only part of the bytes; the rest stay at the front, in order, for the next
    // round.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
}

void CPtyServer::Note(const char* text) {
    if (m_transcript) m_transcript->Note(text, Now());
}

// The steady clock keeps time from going backwards, as CInstrument::Receive requires, even if the
// system time is changed.
nanoseconds CPtyServer::Now() const { return std::chrono::steady_clock::now() - m_start; }

}  // namespace sim
