#pragma once

// Whether the page shown is being measured, as the main window tells its measuring pages, and what a page
// then says about the values it shows: a start-up value, a stale one and one from a lost link must never
// pass for a live reading.

// Standard
#include <cstdint>
#include <string>

namespace pages {

enum class Measuring : std::uint8_t {
    Stopped,  // no link yet: nothing comes until Connect
    Running,  // a cycle runs, or starts at its next reply: readings keep coming
    Lost,     // the link was lost: nothing comes until Connect
    Idle,     // the link is up and idle (the page was chosen after Connect): nothing comes until Connect
};

struct ReadingNotice {
    // The values shown are a reading of this run of the link.
    bool live = false;
    // What the page says about them; empty for live values.
    std::string text;
};

// `measured`: the page has had a reading since the link last started running. `reading` names one ("count",
// "sweep").
[[nodiscard]] inline ReadingNotice DescribeReading(Measuring measuring, bool measured, const std::string& reading) {
    switch (measuring) {
    case Measuring::Running:
        if (measured) return {true, {}};
        return {false, "Waiting for the first " + reading + "..."};
    case Measuring::Lost:
        if (measured) return {false, "Link lost: the last " + reading + " before it. Press Connect to measure again."};
        return {false, "No " + reading + ": the link is lost. Press Connect to try again."};
    case Measuring::Idle:
        if (measured) return {false, "Link up, idle: the last " + reading + ". Press Connect to measure again."};
        return {false, "Link up, idle. Press Connect to measure."};
    case Measuring::Stopped:
        break;
    }
    return {false, "Not measuring. Press Connect to start."};
}

}  // namespace pages
