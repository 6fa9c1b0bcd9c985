#pragma once

// A log of every byte on the link with the time it passed, for tests and for anyone debugging a link:
//     0.001204 PC>SIM 80
//     0.001251 SIM>PC A0
//     2.503310 --- device vanished

// Standard
#include <chrono>
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

namespace sim {

class CTranscript {
public:
    explicit CTranscript(std::ostream& out);

    void Received(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds at);
    void Sent(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds at);
    void Note(std::string_view text, std::chrono::nanoseconds at);

private:
    void Bytes(std::string_view direction, std::span<const std::uint8_t> bytes, std::chrono::nanoseconds at);
    void Stamp(std::chrono::nanoseconds at);

    std::ostream& m_out;
};

}  // namespace sim
