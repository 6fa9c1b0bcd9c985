/*
 * Puts state-file number sources under contention from processes, threads, kills and locks held
 * elsewhere, then compares the records of the same numbers: what the takers were given, what the
 * CSV log shows and which number the state file holds as next. Child processes report their
 * numbers as text, which is parsed and sorted before comparing, because the order between takers
 * is not fixed. Taking waits for the lock file of the state, while recording waits for a lock on
 * the log itself. The last tests cover refusals at opening and the exact text of a log line.
 */
#include "production/state_file_numbers.h"

// Project
#include "common/atomic_file.h"
#include "production/number_log.h"
#include "production/serial_state_file.h"
#include "numbers_together.h"
#include "support/file_lines.h"
#include "support/run_together.h"
#include "support/temp_folder.h"

// Standard
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// System
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace production {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::Report;
using testsupport::RunTogether;

// The numbers run 1000, 1003, 1006 and so on; a step other than 1 shows up a source that merely
// counts up by one.
const SerialSpec kSerial{0x10, 4, 1000, 3, SerialFormat::LittleEndian};
const StationInfo kStation{"bench-7", "/dev/ttyUSB0", "METER 2.1"};

NumberEvent Event(std::uint64_t number, NumberEnd end) { return testing::StationEvent(number, end); }

std::vector<std::uint64_t> Numbers(const std::vector<std::string>& texts) { return testing::SortedNumbers(texts); }

// Splits at every comma and knows nothing of quotes, which is enough here because the fields of
// kStation and the chip name hold neither. An empty line gives no fields.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
    // getline yields nothing after a final comma, so the empty last field is added by hand: a line
    // ending in "1042,,taken,," gives nine fields from the loop and the tenth here.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

// The serial numbers of the log's lines for each end word; fails the test on a line that is not whole.
std::map<std::string, std::vector<std::uint64_t>> LoggedNumbers(const std::vector<std::string>& lines) {
    std::map<std::string, std::vector<std::uint64_t>> logged;
    // Starts at 1 to pass over the header line.
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const std::vector<std::string> fields = Fields(lines[index]);
        EXPECT_EQ(fields.size(), 10u) << "line " << index + 1 << ": " << lines[index];
        // EXPECT_EQ does not stop the function, so the size is tested again before indexing. Field
        // 5 is the serial number and field 7 the end word.
        if (fields.size() == 10) logged[fields[7]].push_back(std::stoull(fields[5]));
    }
    return logged;
}

// Takes its argument by value, so the caller's vector keeps its order.
std::vector<std::uint64_t> Sorted(std::vector<std::uint64_t> numbers) {
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Half of them reach the file through a symbolic link from another folder, while it does not exist yet.
TEST(StateFileNumbers, ProcessesTakingFromOneFileAtOnceGetEveryNumberOnce) {
    testsupport::TempFolder folder;
    const fs::path state = folder / "line.serial";
    const fs::path log = folder / "line.csv";
    fs::create_directory(folder / "product");
    // A relative link target is resolved from the link's own folder, so this leads to line.serial
    // in the outer folder. If the lock were chosen by the name as given, the two halves would hold
    // different locks and could take the same number.
    fs::create_symlink("../line.serial", folder / "product" / "link.serial");
    constexpr int kProcesses = 6;
    constexpr int kEach = 20;

    const std::vector<std::string> texts = testing::TakeTogether(kProcesses, kEach, [&](int index) {
        return OpenStateFileNumbers(index % 2 == 0 ? state : folder / "product" / "link.serial", kSerial, log);
    });
    // Must come before the texts are parsed: std::stoull throws on a line that starts with
    // "error".
    for (const std::string& text : texts) ASSERT_EQ(text.find("error"), std::string::npos) << text;

    std::vector<std::uint64_t> expected;
    // 6 processes with 20 chips each make 120 numbers, from 1000 to 1000 + 119 * 3 = 1357.
    // Equality with this list rules out both repeats and gaps.
    for (std::uint64_t index = 0; index < kProcesses * kEach; ++index)
        expected.push_back(kSerial.start + index * kSerial.step);
    EXPECT_EQ(Sorted(Numbers(texts)), expected);
    const SerialState after = ReadSerialState(state, kSerial);
    // The state holds the number to be given next, one step past the last: 1000 + 120 * 3 = 1360.
    EXPECT_EQ(after.next, kSerial.start + kProcesses * kEach * kSerial.step) << after.error;

    const std::vector<std::string> lines = testsupport::FileLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0] + "\n", NUMBER_LOG_HEADER);
    std::map<std::string, std::vector<std::uint64_t>> logged = LoggedNumbers(lines);
    // One header, then a taken and a verified line for each number: 1 + 2 * 120 = 241.
    EXPECT_EQ(lines.size(), 1 + 2 * expected.size());
    EXPECT_EQ(Sorted(logged["taken"]), expected);
    EXPECT_EQ(Sorted(logged["verified"]), expected);
}

// The ports of one run may share one source from their own threads: the lock on the descriptor that they
// share would let them all in at once.
TEST(StateFileNumbers, ThreadsSharingOneSourceGetEveryNumberOnce) {
    testsupport::TempFolder folder;
    const OpenedNumbers opened = OpenStateFileNumbers(folder / "line.serial", kSerial, folder / "line.csv");
    ASSERT_TRUE(opened.numbers) << opened.error;
    constexpr int kThreads = 4;
    constexpr int kEach = 20;
    // Sized before the threads start and not resized while they run, so each thread can append to
    // its own vector without a mutex.
    std::vector<std::vector<std::uint64_t>> numbers(kThreads);
    std::vector<std::thread> threads;
    for (auto& own : numbers)
        threads.emplace_back([&] {
            for (int chip = 0; chip < kEach; ++chip)
                own.push_back(opened.numbers->Take(Event(0, NumberEnd::Taken)).number);
        });
    for (std::thread& thread : threads) thread.join();
    std::vector<std::uint64_t> all;
    for (const auto& own : numbers) all.insert(all.end(), own.begin(), own.end());
    std::vector<std::uint64_t> expected;
    for (std::uint64_t index = 0; index < kThreads * kEach; ++index)
        expected.push_back(kSerial.start + index * kSerial.step);
    EXPECT_EQ(Sorted(all), expected);
}

// Stations of two products may keep one log: their appends are not ordered by a state file's lock, and
// each of them may find the log empty.
TEST(StateFileNumbers, ProcessesStartingOneLogWriteOneHeader) {
    testsupport::TempFolder folder;
    constexpr int kProcesses = 4;
    constexpr int kEach = 3;
    // A log gets its header just once, so every round starts a new log to give the processes
    // another chance to collide.
    for (int round = 0; round < 15; ++round) {
        const fs::path log = folder / ("log" + std::to_string(round) + ".csv");
        RunTogether(kProcesses, [&](int index, int out) {
            const fs::path state = folder / ("product" + std::to_string(index) + ".serial");
            const OpenedNumbers opened = OpenStateFileNumbers(state, kSerial, log);
            if (!opened.numbers) return Report(out, opened.error);
            for (int event = 0; event < kEach; ++event)
                if (std::string error = opened.numbers->Record(Event(7, NumberEnd::NoDevice)); !error.empty())
                    return Report(out, error);
        });
        const std::vector<std::string> lines = testsupport::FileLines(log);
        // The header and 4 * 3 events make 13 lines; a second header or a lost append changes the
        // count.
        ASSERT_EQ(lines.size(), 1u + kProcesses * kEach) << "round " << round;
        EXPECT_EQ(lines[0] + "\n", NUMBER_LOG_HEADER);
        EXPECT_EQ(LoggedNumbers(lines)["no-device"].size(), std::size_t{kProcesses * kEach}) << "round " << round;
    }
}

// Processes killed at random moments while they take numbers: whatever they were given is theirs alone
// and in the log, and the log never shows a number taken twice.
TEST(StateFileNumbers, ProcessesKilledWhileTakingNeverShareANumberAndLogEveryNumberGiven) {
    testsupport::TempFolder folder;
    const fs::path state = folder / "line.serial";
    const fs::path log = folder / "line.csv";
    // The fixed seed repeats the same delays on each run with the same standard library, though
    // where in a Take the kill lands still varies.
    std::mt19937 random(20270103);
    std::uniform_int_distribution<int> moment(5, 80);
    std::vector<std::string> given;
    for (int round = 0; round < 4; ++round) {
        std::vector<std::chrono::milliseconds> kills;
        for (int child = 0; child < 4; ++child) kills.emplace_back(moment(random));
        std::sort(kills.begin(), kills.end());
        const std::vector<std::string> texts = RunTogether(
            4,
            [&](int, int out) {
                const OpenedNumbers opened = OpenStateFileNumbers(state, kSerial, log);
                // Errors end the child silently here, because everything it reports is later
                // parsed as a number.
                if (!opened.numbers) return;
                for (;;) {
                    const TakenNumber taken = opened.numbers->Take(Event(0, NumberEnd::Taken));
                    if (!taken.error.empty()) return;
                    // Reported only after Take has returned, so a kill in between leaves a number
                    // that is logged but that the test never sees as given.
                    Report(out, std::to_string(taken.number) + "\n");
                }
            },
            [&](int index) { return kills[static_cast<std::size_t>(index)]; });
        given.insert(given.end(), texts.begin(), texts.end());
    }
    const std::vector<std::uint64_t> numbers = Sorted(Numbers(given));
    ASSERT_FALSE(numbers.empty());
    // adjacent_find sees repeats only between neighbours, which is why the numbers are sorted
    // first.
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "a number given twice";

    const std::vector<std::uint64_t> taken = Sorted(LoggedNumbers(testsupport::FileLines(log))["taken"]);
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end()) << "a number logged as taken twice";
    // The log may show more than was reported, so inclusion is asked for and not equality.
    // std::includes needs both ranges sorted.
    EXPECT_TRUE(std::includes(taken.begin(), taken.end(), numbers.begin(), numbers.end()))
        << "a number given that the log does not show";
    const SerialState after = ReadSerialState(state, kSerial);
    // Were the state at or below a logged number, a later Take would hand that number out again. A
    // gap above it is allowed.
    EXPECT_GT(after.next, taken.back()) << after.error;
}

TEST(StateFileNumbers, ALockHeldByAnotherProcessIsWaitedForAndAfterAWhileGivenUpNamingTheFile) {
    testsupport::TempFolder folder;
    const fs::path state = folder / "line.serial";
    const fs::path log = folder / "line.csv";
    const struct Case {
        // The file that the test itself locks: the state's lock file stops Take, the log stops
        // Record.
        fs::path locked;
        bool take;  // else Record
    } cases[] = {{StateLockPath(state), true}, {log, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.locked.string());
        const OpenedNumbers opened = OpenStateFileNumbers(state, kSerial, log, 300ms);
        ASSERT_TRUE(opened.numbers) << opened.error;
        // Without O_CREAT this works only because opening the source above has already made the
        // file.
        const int held = ::open(test.locked.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        // flock belongs to the open file description, so this separate descriptor shuts out the
        // source even though both live in one process.
        ASSERT_EQ(::flock(held, LOCK_EX), 0);

        const std::string error = test.take ? opened.numbers->Take(Event(0, NumberEnd::Taken)).error
                                            : opened.numbers->Record(Event(1000, NumberEnd::Verified));
        EXPECT_NE(error.find(test.locked.string()), std::string::npos) << error;
        EXPECT_NE(error.find("locked by another process"), std::string::npos) << error;
        // A Take that gave up must leave the state unused. The patient source below takes a number
        // afterwards, so this holds only before that.
        if (test.take) {
            EXPECT_EQ(ReadSerialState(state, kSerial).status, SerialStateStatus::Fresh);
        }

        // Released while it is waited for: the wait ends with the lock.
        std::thread release([held] {
            // Closing the descriptor gives up the lock, since no other one shares its open file
            // description. The 200 ms lie well within the 5 s that the patient source may wait.
            std::this_thread::sleep_for(200ms);
            ::close(held);
        });
        const OpenedNumbers patient = OpenStateFileNumbers(state, kSerial, log, 5s);
        ASSERT_TRUE(patient.numbers) << patient.error;
        const std::string after = test.take ? patient.numbers->Take(Event(0, NumberEnd::Taken)).error
                                            : patient.numbers->Record(Event(1000, NumberEnd::Verified));
        release.join();
        EXPECT_EQ(after, "");
    }
}

TEST(StateFileNumbers, OpeningRefusesWhatWouldStopTheFirstChip) {
    testsupport::TempFolder folder;
    const fs::path counted = folder / "other.serial";
    // Differs from kSerial only in its first value, 0x20 instead of 0x10, so that difference alone
    // has to cause the refusal.
    ASSERT_EQ(WriteSerialState(counted, SerialSpec{0x20, 4, 1000, 3, SerialFormat::LittleEndian}, 1003), "");
    const struct Case {
        fs::path state;
        std::optional<fs::path> log;
        std::string error;
    } cases[] = {
        {counted, std::nullopt, "The serial-number state file " + counted.string() + " was counted for another"},
        {folder / "line.serial", folder / "missing" / "line.csv",
         "Cannot write file " + (folder / "missing" / "line.csv").string()},
        {folder / "missing" / "line.serial", std::nullopt,
         "Cannot write file " + StateLockPath(folder / "missing" / "line.serial").string()},
    };
    for (const Case& test : cases) {
        const OpenedNumbers opened = OpenStateFileNumbers(test.state, kSerial, test.log);
        EXPECT_FALSE(opened.numbers);
        // Only the beginning is compared, so whatever follows it in the message is left open.
        EXPECT_EQ(opened.error.substr(0, test.error.size()), test.error);
    }
}

TEST(NumberLog, OneLineOfFieldsThatQuoteCommasAndQuotesAndTurnControlCharactersIntoSpaces) {
    // 2027-01-03T18:29:25.042Z
    const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'799'000'965'042));
    const struct Case {
        // The second case's name ends in CR, LF and DEL, which become three spaces, and its inner
        // quotes are doubled within a quoted field.
        StationInfo station;
        NumberEnd end;
        // Written as eight hex digits without a prefix: 0xABCD becomes 0000ABCD.
        std::optional<std::uint32_t> crc;
        std::optional<std::uint64_t> differing;
        // Written in hex with a prefix, 0x1F0, whereas the count of differing bytes is decimal.
        std::optional<std::uint64_t> firstNotWritten;
        std::string line;
    } cases[] = {
        {kStation, NumberEnd::Taken, {}, {}, {},
         "2027-01-03T18:29:25.042Z,bench-7,/dev/ttyUSB0,METER 2.1,24C02,1042,,taken,,\n"},
        {{"bench,7", "/dev/ttyUSB0", "METER \"2\"\r\n\x7F"}, NumberEnd::VerifyFailed, 0x0000ABCD, 17, {},
         "2027-01-03T18:29:25.042Z,\"bench,7\",/dev/ttyUSB0,\"METER \"\"2\"\"   \",24C02,1042,0000ABCD,"
         "verify-failed,17,\n"},
        {kStation, NumberEnd::Interrupted, 0xCBF43926, {}, 0x1F0,
         "2027-01-03T18:29:25.042Z,bench-7,/dev/ttyUSB0,METER 2.1,24C02,1042,CBF43926,interrupted,,0x1F0\n"},
    };
    for (const Case& test : cases) {
        // An optional left empty still keeps its commas, so a line has ten fields whatever the
        // event carries.
        NumberEvent event = Event(1042, test.end);
        event.station = test.station;
        event.imageCrc32 = test.crc;
        event.differingBytes = test.differing;
        event.firstAddressNotWritten = test.firstNotWritten;
        EXPECT_EQ(NumberLogLine(event, time), test.line);
    }
}

}  // namespace
}  // namespace production
