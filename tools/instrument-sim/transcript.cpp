/*
 * Writes the log as lines of text: a time stamp, then either a direction with bytes in hexadecimal
 * or a remark. Received and Sent differ only in the direction they pass to Bytes.
 */
#include "instrument-sim/transcript.h"

// Standard
#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

// Long replies wrap, every line carrying the time of the bytes.
constexpr std::size_t BYTES_PER_LINE = 32;

}  // namespace

CTranscript::CTranscript(std::ostream& out) : m_out(out) {}

void CTranscript::Received(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds at) {
    Bytes("PC>SIM", bytes, at);
}

void CTranscript::Sent(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds at) {
    Bytes("SIM>PC", bytes, at);
}

void CTranscript::Note(std::string_view text, std::chrono::nanoseconds at) {
    Stamp(at);
    m_out << " --- " << text << '\n' << std::flush;
}

void CTranscript::Bytes(std::string_view direction, std::span<const std::uint8_t> bytes, std::chrono::nanoseconds at) {
    while (!bytes.empty()) {
        // 70 bytes make lines of 32, 32 and 6. An empty span writes no line.
        const std::span<const std::uint8_t> line = bytes.first(std::min(bytes.size(), BYTES_PER_LINE));
        bytes = bytes.subspan(line.size());
        Stamp(at);
        m_out << ' ' << direction;
        for (const std::uint8_t byte : line) {
            // Room for a space, two digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", byte);
            m_out << hex;
        }
        m_out << '\n';
    }
    // One flush for the whole call, so the log is current even if the process is then killed.
    m_out << std::flush;
}

void CTranscript::Stamp(std::chrono::nanoseconds at) {
    char stamp[32];
    // Seconds with microsecond digits, padded to 12 characters so that the columns line up.
    std::snprintf(stamp, sizeof stamp, "%12.6f", std::chrono::duration<double>(at).count());
    m_out << stamp;
}

}  // namespace sim
