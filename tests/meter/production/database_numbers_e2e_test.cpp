/*
 * Runs the database-backed serial numbers against a real PostgreSQL server that each test starts
 * in its own temporary folder. The fixture owns the server and skips the test when PostgreSQL is
 * unavailable. The tests take and record numbers through OpenDatabaseNumbers, using a connection
 * text that carries a password, then look at the resulting tables over a separate plain
 * connection. They cover two processes taking at once, the upper end of the 64-bit range, and a
 * server that stops and comes back.
 */
#include "production/serial_numbers.h"

// Project
#include "production/number_log.h"
#include "numbers_together.h"
#include "support/file_lines.h"
#include "support/run_together.h"
#include "support/temp_folder.h"

// Standard
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

// System
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <libpq-fe.h>

namespace production {
namespace {

namespace fs = std::filesystem;
using testsupport::Report;
using testsupport::RunTogether;

// The series starts at 5000 and goes up by 7, so it runs 5000, 5007, 5014 and so on.
const SerialSpec kSerial{0x10, 4, 5000, 7, SerialFormat::LittleEndian};
constexpr std::string_view kPassword = "s3cret-word";

// Take is given events with number 0, since the number is what it hands back; Record is given the
// number already taken.
NumberEvent Event(std::uint64_t number, NumberEnd end) { return testing::StationEvent(number, end); }

// Checked in every message of these tests: the connection they are given carries a password.
void ExpectNoPassword(const std::string& message) {
    EXPECT_EQ(message.find(kPassword), std::string::npos) << message;
}

// A PostgreSQL server of the test's own (tests/support/private_postgres.py), stopped with the test.
class CPrivateServer {
public:
    // A constructor cannot skip or fail a test, so the outcome is kept in strings for SetUp to
    // judge. Exit status 77 means PostgreSQL is unavailable, any other nonzero status is a
    // failure, and 0 means the output is the connection text. Its trailing newlines are cut off
    // because Connection() appends the password to it.
    CPrivateServer() {
        m_folder = (m_temp / "postgres").string();
        const Output started = Script("start");
        if (started.status == 77) {
            m_unavailable = started.text;
        } else if (started.status != 0) {
            m_failure = "the private PostgreSQL server did not start (" + std::to_string(started.status) + ")";
        } else {
            m_connection = started.text;
            while (!m_connection.empty() && m_connection.back() == '\n') m_connection.pop_back();
        }
    }
    // The body runs before the members are destroyed, so the server is stopped while its temporary
    // folder still exists.
    ~CPrivateServer() { Stop(); }
    // A copy would stop the same server a second time.
    CPrivateServer(const CPrivateServer&) = delete;
    CPrivateServer& operator=(const CPrivateServer&) = delete;

    [[nodiscard]] const std::string& Unavailable() const { return m_unavailable; }
    [[nodiscard]] const std::string& Failure() const { return m_failure; }
    // The key=value connection, with a password that the trusted socket never asks for.
    [[nodiscard]] std::string Connection() const { return m_connection + " password=" + std::string(kPassword); }
    [[nodiscard]] const std::string& PlainConnection() const { return m_connection; }
    [[nodiscard]] const fs::path& Folder() const { return m_temp.Path(); }

    // Restarts in the same folder and leaves m_connection as it was, so numbers opened before the
    // stop can still use their connection text.
    bool Start() { return Script("start").status == 0; }
    void Stop() {
        // An empty connection means the first start did not succeed, so there is nothing to stop.
        // The text is kept after a stop, so the destructor runs the script again even if a test
        // has already stopped the server.
        if (!m_connection.empty()) (void)Script("stop");
    }

private:
    struct Output {
        int status = -1;
        std::string text;
    };
    // Returns what the script wrote to standard output, with its exit code. The status is -1 if
    // the pipe could not be opened or the script did not exit normally.
    Output Script(const std::string& command) const {
        const std::string line = "/usr/bin/python3 -B " PRIVATE_POSTGRES_SCRIPT " " + command + " '" + m_folder + "'";
        FILE* const pipe = ::popen(line.c_str(), "r");
        if (!pipe) return {};
        Output output;
        char chunk[512];
        // The output is read to its end before pclose, so a script that writes more than the pipe
        // holds is not left blocked.
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.text.append(chunk, got);
        const int status = ::pclose(pipe);
        output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return output;
    }

    testsupport::TempFolder m_temp;
    std::string m_folder;
    std::string m_connection;
    std::string m_unavailable;
    std::string m_failure;
};

// gtest builds a new fixture for each test, so each one begins with its own server and no tables.
class DatabaseNumbersOnAServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Unavailable().empty()) GTEST_SKIP() << "no PostgreSQL: " << server.Unavailable();
        ASSERT_EQ(server.Failure(), "");
    }

    CPrivateServer server;
};

// One query's single value, read as the test's own client.
std::string QueryValue(const std::string& connection, const std::string& query) {
    // libpq normally returns an object even when connecting fails; it supplies the error text and
    // must still go to PQfinish.
    PGconn* const database = PQconnectdb(connection.c_str());
    std::string value = "(no connection: " + std::string(PQerrorMessage(database)) + ")";
    if (PQstatus(database) == CONNECTION_OK) {
        PGresult* const result = PQexec(database, query.c_str());
        // The value is copied into the string before PQclear frees the result it points into.
        // Anything but exactly one row gives the failed text, so a surplus row cannot pass
        // unnoticed.
        value = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1
                    ? PQgetvalue(result, 0, 0)
                    : "(failed: " + std::string(PQerrorMessage(database)) + ")";
        PQclear(result);
    }
    PQfinish(database);
    return value;
}

std::vector<std::uint64_t> Numbers(const std::vector<std::string>& texts) { return testing::SortedNumbers(texts); }

// Two PCs of a line started at once on a database that has no tables yet.
TEST_F(DatabaseNumbersOnAServer, TwoProcessesTakingAtOnceGetEveryNumberOnce) {
    constexpr int kProcesses = 2;
    constexpr int kEach = 25;
    // Each station opens its own numbers with its own log, station0.csv or station1.csv, instead
    // of sharing one opened object.
    const std::vector<std::string> texts = testing::TakeTogether(kProcesses, kEach, [&](int index) {
        return OpenDatabaseNumbers(server.Connection(), kSerial,
                                   server.Folder() / ("station" + std::to_string(index) + ".csv"));
    });
    for (const std::string& text : texts) ASSERT_EQ(text.find("error"), std::string::npos) << text;

    // How the two processes interleave is unknown, so the sorted numbers are compared with the
    // full series: 50 numbers from 5000 to 5000 + 49 * 7 = 5343.
    std::vector<std::uint64_t> expected;
    for (std::uint64_t index = 0; index < kProcesses * kEach; ++index)
        expected.push_back(kSerial.start + index * kSerial.step);
    EXPECT_EQ(Numbers(texts), expected);
    const std::string total = std::to_string(expected.size());
    // After 50 numbers the next one is 5000 + 50 * 7 = 5350. QueryValue accepts a single row only,
    // so this also shows that the two processes did not create a series each.
    EXPECT_EQ(QueryValue(server.PlainConnection(), "SELECT next FROM serial_series"),
              std::to_string(kSerial.start + expected.size() * kSerial.step));
    EXPECT_EQ(QueryValue(server.PlainConnection(),
                         "SELECT count(DISTINCT serial) || ' ' || count(*) FROM serial_events WHERE ended = 'taken'"),
              total + " " + total);
    EXPECT_EQ(QueryValue(server.PlainConnection(),
                         "SELECT count(*) FROM serial_events WHERE ended = 'verified' AND image_crc32 = 'CBF43926'"),
              total);
    // Each station's own log holds its own events.
    for (int index = 0; index < kProcesses; ++index) {
        const std::vector<std::string> lines =
            testsupport::FileLines(server.Folder() / ("station" + std::to_string(index) + ".csv"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0] + "\n", NUMBER_LOG_HEADER);
        // One header line, then a taken and a verified event for each of the 25 numbers: 51 lines.
        EXPECT_EQ(lines.size(), 1u + 2 * kEach);
    }
}

// Numbers beyond what a signed 64-bit column holds, up to the last one that has a successor.
TEST_F(DatabaseNumbersOnAServer, KeepsNumbersUpToTheLargestThatCanBeCounted) {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    // With a step of 10 the series reaches the maximum less 25, less 15 and less 5; one more step
    // would overflow 64 bits.
    const SerialSpec wide{0, 8, kLargest - 25, 10, SerialFormat::BigEndian};
    const OpenedNumbers opened = OpenDatabaseNumbers(server.Connection(), wide, std::nullopt);
    ASSERT_TRUE(opened.numbers) << opened.error;
    for (const std::uint64_t number : {kLargest - 25, kLargest - 15}) {
        const TakenNumber taken = opened.numbers->Take(Event(0, NumberEnd::Taken));
        EXPECT_EQ(taken.error, "");
        EXPECT_EQ(taken.number, number);
    }
    // kLargest - 5 has no successor: handing it out would leave the series unable to move past it.
    const TakenNumber last = opened.numbers->Take(Event(0, NumberEnd::Taken));
    EXPECT_NE(last.error.find("lies beyond " + std::to_string(kLargest)), std::string::npos) << last.error;
    // The refused take has left the stored next number where it was.
    EXPECT_EQ(QueryValue(server.PlainConnection(), "SELECT next FROM serial_series"), std::to_string(kLargest - 5));
}

TEST_F(DatabaseNumbersOnAServer, AServerThatGoesAwayStopsTheLineAndOneThatIsBackIsTakenUp) {
    // This one object is used through the whole outage, so it has to find the server again without
    // being reopened.
    const OpenedNumbers opened = OpenDatabaseNumbers(server.Connection(), kSerial, std::nullopt);
    ASSERT_TRUE(opened.numbers) << opened.error;
    ASSERT_EQ(opened.numbers->Take(Event(0, NumberEnd::Taken)).number, kSerial.start);

    server.Stop();
    const TakenNumber refused = opened.numbers->Take(Event(0, NumberEnd::Taken));
    EXPECT_EQ(refused.number, 0u);
    EXPECT_NE(refused.error.find("The serial-number database (host="), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find(") cannot be reached: "), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("No number was taken."), std::string::npos) << refused.error;
    ExpectNoPassword(refused.error);
    const std::string unrecorded = opened.numbers->Record(Event(kSerial.start, NumberEnd::Verified));
    EXPECT_NE(unrecorded.find("cannot be reached"), std::string::npos) << unrecorded;
    ExpectNoPassword(unrecorded);

    ASSERT_TRUE(server.Start());
    // The series goes on at 5007, right after 5000: the refused take used up no number, and the
    // restarted server still has the series.
    const TakenNumber resumed = opened.numbers->Take(Event(0, NumberEnd::Taken));
    EXPECT_EQ(resumed.error, "");
    EXPECT_EQ(resumed.number, kSerial.start + kSerial.step);
}

}  // namespace
}  // namespace production
