#pragma once

// What the tests of both serial-number sources share: an event of a station, and a run of several
// processes that each take numbers from a source and account for their chips as verified.

// Project
#include "production/serial_numbers.h"
#include "support/run_together.h"

// Standard
#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace production::testing {

inline NumberEvent StationEvent(std::uint64_t number, NumberEnd end) {
    NumberEvent event;
    event.station = {"bench-7", "/dev/ttyUSB0", "METER 2.1"};
    event.chip = "24C02";
    event.number = number;
    event.end = end;
    return event;
}

// Each process's numbers, one a line, or "error …" where it had to stop.
inline std::vector<std::string> TakeTogether(int processes, int each,
                                             const std::function<OpenedNumbers(int process)>& open) {
    return testsupport::RunTogether(processes, [&](int index, int out) {
        const OpenedNumbers opened = open(index);
        if (!opened.numbers) return testsupport::Report(out, "error " + opened.error);
        for (int chip = 0; chip < each; ++chip) {
            const TakenNumber taken = opened.numbers->Take(StationEvent(0, NumberEnd::Taken));
            if (!taken.error.empty()) return testsupport::Report(out, "error " + taken.error);
            NumberEvent verified = StationEvent(taken.number, NumberEnd::Verified);
            verified.imageCrc32 = 0xCBF43926;
            if (std::string error = opened.numbers->Record(verified); !error.empty())
                return testsupport::Report(out, "error " + error);
            testsupport::Report(out, std::to_string(taken.number) + "\n");
        }
    });
}

// The numbers that the processes' texts give, in order.
inline std::vector<std::uint64_t> SortedNumbers(const std::vector<std::string>& texts) {
    std::vector<std::uint64_t> numbers;
    for (const std::string& text : texts) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) numbers.push_back(std::stoull(line));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace production::testing
