/*
 * Sends hello and then identify to each device and sorts what comes back into an outcome.
 * SearchForInstruments gives each device a thread that runs AskDevice, which opens the port,
 * applies the line settings and makes both exchanges through Exchange. The threads share the
 * answer list, one slot each, and a counter under a mutex. Answered, SearchLine and SearchSummary
 * then work on the finished list without touching a device.
 */
#include "link/instrument_search.h"

// Project
#include "link/connect_step.h"
#include "link/serial_port.h"
#include "protocol/protocol.h"
#include "protocol/reply_payloads.h"

// Standard
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

// System
#include <poll.h>

namespace commlink {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether it is to stop: short enough that closing the window is never held up.
constexpr std::chrono::milliseconds STOP_LOOK{50};

// Sends a command without parameters and collects its reply until it is whole, the time allowed is up, or a
// stop is asked for. What came is returned, whole or not.
std::vector<std::uint8_t> Exchange(CSerialPort& port, const protocol::CommandDescription& command,
                                   const std::stop_token& stop) {
    // A command described without a reply length counts as 0 bytes: the loop below is never
    // entered and the reply stays empty.
    const std::size_t length = command.replyLength.value_or(0);
    std::vector<std::uint8_t> reply;
    const std::array<std::uint8_t, 1> code{command.code};
    if (port.Write(code) != code.size()) return reply;
    // One deadline covers the whole reply and starts after the write, so bytes that trickle in do
    // not extend it.
    const Clock::time_point deadline = Clock::now() + command.timeAllowed.value_or(protocol::STANDARD_TIME_ALLOWED);
    std::array<std::uint8_t, 64> chunk{};
    while (reply.size() < length && !stop.stop_requested()) {
        // Rounded up, because a rest of 0.4 ms cut to 0 would end the wait before its time.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd wait{port.Descriptor(), POLLIN, 0};
        // With 200 ms left poll still returns after 50 ms, so the loop condition sees a stop
        // request; with 20 ms left it waits 20 ms.
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min(left, STOP_LOOK).count()));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        // A device that hung up is readable for good and gives nothing: it will not answer.
        if ((wait.revents & POLLIN) == 0) break;
        // Asks for no more than the reply still lacks, so the result never grows past the length
        // and later bytes stay in the port.
        const std::size_t got = port.Read(std::span(chunk).first(std::min(chunk.size(), length - reply.size())), false);
        if (got == 0 && port.LastError() != 0) break;
        reply.insert(reply.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    // A partial reply is handed back too, because the caller tells silence from a wrong answer by
    // whether it is empty.
    return reply;
}

// Adds the kernel name only where the path is a by-id link; without one the path already shows the
// device's own name.
std::string NameOf(const SerialDevice& device) {
    if (device.byIdName.empty() || device.kernelName.empty()) return device.path;
    return device.path + " (" + device.kernelName + ")";
}

}  // namespace

SearchAnswer AskDevice(const CPortSettings& settings, const SerialDevice& device, std::stop_token stop) {
    // The answer starts as CannotOpen, so the early returns below only have to fill in the reason,
    // or change the outcome for a busy port.
    SearchAnswer answer{device, SearchOutcome::CannotOpen, {}, device.problem};
    if (!device.problem.empty()) return answer;
    CSerialPort port(device.path.c_str());
    if (!port.IsOpen() || port.LastError() != 0) {
        const int error = static_cast<int>(port.LastError());
        if (error == EBUSY) answer.outcome = SearchOutcome::InUse;
        answer.problem = error != 0 ? std::strerror(error) : "it cannot be opened";
        return answer;
    }
    // The settings must be in force before the first byte goes out, since hello is asked at the
    // speed and framing chosen.
    if (std::string error = ApplyLineSettings(port, settings); !error.empty()) {
        answer.problem = std::move(error);
        return answer;
    }
    const protocol::CommandDescription& hello = protocol::Describe(protocol::Command::Hello);
    const std::vector<std::uint8_t> helloReply = Exchange(port, hello, stop);
    // Empty covers a hello that could not be written as well as one that nobody answered.
    if (helloReply.empty()) {
        answer.outcome = SearchOutcome::Silent;
        return answer;
    }
    // Set ahead of the checks, so a wrong first byte or an identification of the wrong length
    // returns with it; only passing both replaces it.
    answer.outcome = SearchOutcome::WrongReply;
    if (helloReply.front() != hello.acknowledgement) return answer;
    const protocol::CommandDescription& identify = protocol::Describe(protocol::Command::Identify);
    const std::vector<std::uint8_t> identification = Exchange(port, identify, stop);
    // The length must match exactly. A description without a reply length never compares equal to
    // a size, so it ends here as well.
    if (identification.size() != identify.replyLength) return answer;
    answer.outcome = SearchOutcome::Answered;
    answer.identification = protocol::IdentificationText(identification);
    return answer;
}

std::vector<SearchAnswer> SearchForInstruments(const CPortSettings& settings, const std::vector<SerialDevice>& devices,
                                               const std::function<void(std::size_t done)>& finished,
                                               std::stop_token stop) {
    // Sized up front: each thread writes only its own element and the vector never moves, so the
    // writes need no lock and the order follows the devices.
    std::vector<SearchAnswer> answers(devices.size());
    std::mutex reporting;
    std::size_t done = 0;
    {
        // Leaving this block joins every thread, so the answers are complete before they are
        // returned, and the locals the threads refer to outlive them.
        std::vector<std::jthread> askers;
        askers.reserve(devices.size());
        for (std::size_t index = 0; index < devices.size(); ++index) {
            // The index is copied because the loop changes it while the threads run. The stop
            // token is the caller's; the one each jthread owns is not used.
            askers.emplace_back([&, index] {
                answers[index] = AskDevice(settings, devices[index], stop);
                // Counting and reporting under one lock makes the callback see 1, 2, 3 in order
                // and never two calls at once; a slow callback holds up the other threads.
                const std::lock_guard lock(reporting);
                ++done;
                if (finished) finished(done);
            });
        }
    }
    return answers;
}

std::vector<SearchAnswer> Answered(const std::vector<SearchAnswer>& answers) {
    std::vector<SearchAnswer> answered;
    std::copy_if(answers.begin(), answers.end(), std::back_inserter(answered),
                 [](const SearchAnswer& answer) { return answer.outcome == SearchOutcome::Answered; });
    return answered;
}

std::string SearchLine(const SearchAnswer& answer) {
    std::string what;
    switch (answer.outcome) {
    case SearchOutcome::Answered:
        what = answer.identification.empty() ? "an instrument without identification text" : answer.identification;
        break;
    case SearchOutcome::Silent: what = "no answer"; break;
    case SearchOutcome::WrongReply: what = "an answer that is not the instrument's"; break;
    case SearchOutcome::InUse: what = "in use by another program, left alone"; break;
    case SearchOutcome::CannotOpen: what = "not opened: " + answer.problem; break;
    }
    return NameOf(answer.device) + ": " + what;
}

// One answer and two silent devices give "1 instrument found on 3 devices (2 without answer)";
// outcomes that did not occur are left out.
std::string SearchSummary(const std::vector<SearchAnswer>& answers) {
    if (answers.empty()) return std::string("no serial devices found (looked in ") + kWhereDevicesAreLooked + ")";
    const auto count = [&](SearchOutcome outcome) {
        return std::count_if(answers.begin(), answers.end(),
                             [&](const SearchAnswer& answer) { return answer.outcome == outcome; });
    };
    const auto answered = count(SearchOutcome::Answered);
    std::string text = std::to_string(answered) + (answered == 1 ? " instrument" : " instruments") + " found on " +
                       std::to_string(answers.size()) + (answers.size() == 1 ? " device" : " devices");
    const std::pair<SearchOutcome, const char*> others[] = {
        {SearchOutcome::Silent, "without answer"},
        {SearchOutcome::WrongReply, "with another answer"},
        {SearchOutcome::InUse, "in use by another program"},
        {SearchOutcome::CannotOpen, "not opened"},
    };
    std::string rest;
    for (const auto& [outcome, words] : others) {
        if (const auto n = count(outcome); n > 0) rest += (rest.empty() ? "" : ", ") + std::to_string(n) + " " + words;
    }
    return rest.empty() ? text : text + " (" + rest + ")";
}

}  // namespace commlink
