// The serial numbers of a line of several PCs, kept in a PostgreSQL database that they share.
//
// Two tables, made on first use:
//   serial_series  one row per --serial (its address, bytes, format, start and step), with the number that
//                  the next chip gets in `next`
//   serial_events  one row per event, as the log file has one line per event (see number_log.h): series,
//                  time (the server's clock, one clock for every PC), host, port, instrument, chip,
//                  serial, image_crc32 (8 hex digits), ended (the log's `end` word), differing_bytes,
//                  first_address_not_written. The last row of a number is how it ended.
// The numbers are numeric(20,0), which holds every 64-bit number (bigint stops at 2^63 - 1).
//
// A number is taken in one transaction: the series row locked, its number checked, `next` moved past it
// and the `taken` row inserted; the chip is written only after the commit. A commit whose answer is lost
// with the connection may have taken its number: the retry takes the next one, and the first is skipped,
// never given twice.

#include "production/serial_numbers.h"

// Project
#include "production/file_lock.h"
#include "production/number_log.h"
#include "production/number_text.h"

// Standard
#include <array>
#include <cstdio>
#include <mutex>
#include <vector>

// libpq
#include <libpq-fe.h>

namespace production {

namespace {

// The advisory lock is held by whichever process makes the tables, so that two that find them missing at
// once do not both make them (CREATE TABLE IF NOT EXISTS is not safe against that); its key is any number
// that other programs on the database do not use.
constexpr const char* MAKE_TABLES = R"sql(
BEGIN;
SELECT pg_advisory_xact_lock(7882834394327895552);
CREATE TABLE IF NOT EXISTS serial_series (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    address numeric(20,0) NOT NULL,
    bytes integer NOT NULL,
    format text NOT NULL,
    start numeric(20,0) NOT NULL,
    step numeric(20,0) NOT NULL,
    next numeric(20,0) NOT NULL,
    UNIQUE (address, bytes, format, start, step));
CREATE TABLE IF NOT EXISTS serial_events (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    series bigint NOT NULL REFERENCES serial_series (id),
    time timestamptz NOT NULL DEFAULT clock_timestamp(),
    host text NOT NULL,
    port text NOT NULL,
    instrument text NOT NULL,
    chip text NOT NULL,
    serial numeric(20,0) NOT NULL,
    image_crc32 text,
    ended text NOT NULL,
    differing_bytes numeric(20,0),
    first_address_not_written numeric(20,0));
CREATE INDEX IF NOT EXISTS serial_events_serial ON serial_events (series, serial);
COMMIT;
)sql";

constexpr const char* ADD_SERIES =
    "INSERT INTO serial_series (address, bytes, format, start, step, next) VALUES ($1, $2, $3, $4, $5, $4) "
    "ON CONFLICT (address, bytes, format, start, step) DO NOTHING";
constexpr const char* FIND_SERIES =
    "SELECT id FROM serial_series WHERE address = $1 AND bytes = $2 AND format = $3 AND start = $4 AND step = $5";
constexpr const char* LOCK_SERIES = "SELECT next FROM serial_series WHERE id = $1 FOR UPDATE";
constexpr const char* MOVE_SERIES = "UPDATE serial_series SET next = $2 WHERE id = $1";
constexpr const char* ADD_EVENT =
    "INSERT INTO serial_events (series, host, port, instrument, chip, serial, image_crc32, ended, differing_bytes, "
    "first_address_not_written) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)";

// A series row held by a station that hangs must not hang the others for ever, as with the state file.
constexpr const char* SESSION_SETTINGS = "SET lock_timeout = '10s'";

// The keys that say which database is meant, in the order that they are shown.
constexpr std::array<std::string_view, 5> SHOWN_KEYS = {"host", "hostaddr", "port", "dbname", "user"};

// One line of libpq's text, which may run over several lines and end with a line break.
std::string OneLine(const char* text) {
    std::string line;
    for (const char* letter = text ? text : ""; *letter; ++letter) {
        const char blank = *letter == '\n' || *letter == '\t' ? ' ' : *letter;
        if (blank != ' ' || (!line.empty() && line.back() != ' ')) line += blank;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// `text` as the end of a sentence.
std::string Sentence(std::string text) {
    if (text.empty() || (text.back() != '.' && text.back() != '?' && text.back() != '!')) text += '.';
    return text;
}

// The database that `connection` names, as messages show it: its host, port, database and user as
// key=value, never a password. A password belongs in ~/.pgpass (or the file PGPASSFILE names), which libpq
// reads only when nobody else may read it: a password in --serial-db is shown by `ps` to every user of the
// PC while the line runs, and kept in shell histories and the scripts that start the line.
std::optional<std::string> ShownDatabase(const std::string& connection) {
    PQconninfoOption* const options = PQconninfoParse(connection.c_str(), nullptr);
    if (!options) return std::nullopt;
    std::string shown;
    for (const std::string_view key : SHOWN_KEYS)
        for (const PQconninfoOption* option = options; option->keyword; ++option)
            if (key == option->keyword && option->val && *option->val) {
                if (!shown.empty()) shown += ' ';
                shown += std::string(key) + "=" + option->val;
            }
    PQconninfoFree(options);
    return shown.empty() ? "(libpq's defaults)" : shown;
}

std::string Decimal(std::uint64_t number) { return std::to_string(number); }

// The text parameters of a statement, null for SQL's NULL.
class CParameters {
public:
    CParameters& Add(std::string value) {
        m_values.push_back(std::move(value));
        m_null.push_back(false);
        return *this;
    }
    CParameters& AddNull() {
        m_values.emplace_back();
        m_null.push_back(true);
        return *this;
    }
    [[nodiscard]] std::vector<const char*> Pointers() const {
        std::vector<const char*> pointers;
        for (std::size_t index = 0; index < m_values.size(); ++index)
            pointers.push_back(m_null[index] ? nullptr : m_values[index].c_str());
        return pointers;
    }

private:
    std::vector<std::string> m_values;
    std::vector<bool> m_null;
};

CParameters SeriesKey(const SerialSpec& spec) {
    CParameters key;
    key.Add(Decimal(spec.address))
        .Add(std::to_string(spec.bytes))
        .Add(std::string(SerialFormatWord(spec.format)))
        .Add(Decimal(spec.start))
        .Add(Decimal(spec.step));
    return key;
}

// A result that frees itself.
class CResult {
public:
    explicit CResult(PGresult* result) : m_result(result) {}
    ~CResult() { PQclear(m_result); }
    CResult(const CResult&) = delete;
    CResult& operator=(const CResult&) = delete;

    [[nodiscard]] bool Ok() const {
        const ExecStatusType status = PQresultStatus(m_result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    [[nodiscard]] int Rows() const { return PQntuples(m_result); }
    [[nodiscard]] std::string Value(int row, int column) const { return PQgetvalue(m_result, row, column); }

private:
    PGresult* m_result;
};

class CDatabaseNumbers : public ISerialNumbers {
public:
    CDatabaseNumbers(std::string connection, std::string shown, const SerialSpec& spec)
        : m_connectionText(std::move(connection)), m_shown(std::move(shown)), m_spec(spec) {}
    ~CDatabaseNumbers() override {
        if (m_connection) PQfinish(m_connection);
    }
    CDatabaseNumbers(const CDatabaseNumbers&) = delete;
    CDatabaseNumbers& operator=(const CDatabaseNumbers&) = delete;

    std::string Open(const std::optional<std::filesystem::path>& logFile) {
        if (logFile) {
            m_log = std::make_unique<CNumberLog>();
            if (std::string error = m_log->Open(*logFile, LOCK_WAIT); !error.empty()) return error;
        }
        // A connect_timeout in the connection text comes after this one and wins.
        const std::array<const char*, 4> keys = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
        const std::array<const char*, 4> values = {"10", "meter serial numbers", m_connectionText.c_str(), nullptr};
        m_connection = PQconnectdbParams(keys.data(), values.data(), 1);
        if (!m_connection) return Unreachable("out of memory");
        if (PQstatus(m_connection) != CONNECTION_OK) return Unreachable(PQerrorMessage(m_connection));
        // The server's notices ("relation already exists, skipping") are not for the line's operator; its
        // errors come back with the statements.
        PQsetNoticeProcessor(m_connection, [](void*, const char*) {}, nullptr);
        if (std::string error = PrepareSession(); !error.empty()) return error;
        if (std::string error = Execute(MAKE_TABLES, {}); !error.empty()) return error;
        const CParameters key = SeriesKey(m_spec);
        if (std::string error = Execute(ADD_SERIES, key); !error.empty()) return error;
        const CResult found(Run(FIND_SERIES, key));
        if (!found.Ok() || found.Rows() != 1) return Failed("its series of numbers cannot be found");
        m_series = found.Value(0, 0);
        return {};
    }

    TakenNumber Take(const NumberEvent& taken) override {
        const std::lock_guard<std::mutex> guard(m_mutex);
        TakenNumber result = TakeOnce(taken);
        // A server that was restarted, or a connection that a network device dropped, is found only when
        // it is used; one new connection is tried before the line is stopped.
        if (!result.error.empty() && PQstatus(m_connection) != CONNECTION_OK) {
            if (std::string error = Reconnect(); !error.empty()) {
                result.error = error;
            } else {
                result = TakeOnce(taken);
            }
        }
        if (!result.error.empty()) return {0, result.error + " No number was taken."};
        if (m_log) {
            NumberEvent event = taken;
            event.number = result.number;
            event.end = NumberEnd::Taken;
            if (std::string error = m_log->Append(event); !error.empty()) {
                event.end = NumberEnd::NotWritten;
                (void)AddEvent(event);  // the database's account stays whole where it can
                return {0, error + ". The serial number " + std::to_string(result.number) + " is skipped."};
            }
        }
        return result;
    }

    std::string Record(const NumberEvent& event) override {
        const std::lock_guard<std::mutex> guard(m_mutex);
        std::string error = AddEvent(event);
        if (!error.empty() && PQstatus(m_connection) != CONNECTION_OK) {
            error = Reconnect();
            if (error.empty()) error = AddEvent(event);
        }
        std::string logError = m_log ? m_log->Append(event) : std::string();
        return !error.empty() ? error : logError;
    }

private:
    std::string Unreachable(const std::string& why) const {
        return "The serial-number database (" + m_shown + ") cannot be reached: " + Sentence(OneLine(why.c_str()));
    }
    std::string Failed(const std::string& why) const {
        return "The serial-number database (" + m_shown + ") failed: " + Sentence(OneLine(why.c_str()));
    }
    // What went wrong with the last statement: a lost connection, or the server's refusal.
    std::string LastFailure(const char* message) const {
        if (PQstatus(m_connection) != CONNECTION_OK) return Unreachable(PQerrorMessage(m_connection));
        return Failed(message);
    }

    PGresult* Run(const char* statement, const CParameters& parameters) const {
        const std::vector<const char*> values = parameters.Pointers();
        return PQexecParams(m_connection, statement, static_cast<int>(values.size()), nullptr, values.data(),
                            nullptr, nullptr, 0);
    }

    std::string Execute(const char* statement, const CParameters& parameters) const {
        const CResult result(parameters.Pointers().empty() ? PQexec(m_connection, statement)
                                                           : Run(statement, parameters));
        if (result.Ok()) return {};
        return LastFailure(PQerrorMessage(m_connection));
    }

    std::string PrepareSession() const { return Execute(SESSION_SETTINGS, {}); }

    // Empty when a new connection is made, else why not.
    std::string Reconnect() {
        PQreset(m_connection);
        if (PQstatus(m_connection) != CONNECTION_OK) return Unreachable(PQerrorMessage(m_connection));
        return PrepareSession();
    }

    // Ends a transaction that failed; a connection that is lost has ended it already.
    void RollBack() const {
        if (PQstatus(m_connection) == CONNECTION_OK) PQclear(PQexec(m_connection, "ROLLBACK"));
    }

    TakenNumber TakeOnce(const NumberEvent& taken) {
        if (PQstatus(m_connection) != CONNECTION_OK) return {0, Unreachable(PQerrorMessage(m_connection))};
        if (std::string error = Execute("BEGIN", {}); !error.empty()) return {0, error};
        const auto fail = [this](std::string error) {
            RollBack();
            return TakenNumber{0, std::move(error)};
        };
        const CResult locked(Run(LOCK_SERIES, CParameters().Add(m_series)));
        if (!locked.Ok()) return fail(LastFailure(PQerrorMessage(m_connection)));
        if (locked.Rows() != 1) return fail(Failed("its series of numbers was removed"));
        const std::optional<std::uint64_t> number = ParseNumber(locked.Value(0, 0));
        if (!number) return fail(Failed("its next number " + locked.Value(0, 0) + " lies beyond 64 bits"));
        if (std::string error = CheckSerialNumberFits(m_spec, *number); !error.empty()) return fail(error);
        const SerialNumber next = NextSerialNumber(m_spec, *number);
        if (!next.error.empty()) return fail(next.error);
        if (std::string error = Execute(MOVE_SERIES, CParameters().Add(m_series).Add(Decimal(next.value)));
            !error.empty())
            return fail(error);
        NumberEvent event = taken;
        event.number = *number;
        event.end = NumberEnd::Taken;
        if (std::string error = InsertEvent(event); !error.empty()) return fail(error);
        if (std::string error = Execute("COMMIT", {}); !error.empty()) return fail(error);
        return {*number, {}};
    }

    std::string InsertEvent(const NumberEvent& event) const {
        CParameters row;
        row.Add(m_series)
            .Add(event.station.host)
            .Add(event.station.port)
            .Add(event.station.instrument)
            .Add(event.chip)
            .Add(Decimal(event.number));
        if (event.imageCrc32) {
            char crc[16];
            std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(*event.imageCrc32));
            row.Add(crc);
        } else {
            row.AddNull();
        }
        row.Add(std::string(NumberEndWord(event.end)));
        if (event.differingBytes) row.Add(Decimal(*event.differingBytes)); else row.AddNull();
        if (event.firstAddressNotWritten) row.Add(Decimal(*event.firstAddressNotWritten)); else row.AddNull();
        return Execute(ADD_EVENT, row);
    }

    std::string AddEvent(const NumberEvent& event) const {
        if (PQstatus(m_connection) != CONNECTION_OK) return Unreachable(PQerrorMessage(m_connection));
        return InsertEvent(event);
    }

    std::string m_connectionText;  // never shown: it may hold a password
    std::string m_shown;
    SerialSpec m_spec;
    PGconn* m_connection = nullptr;
    std::string m_series;
    std::unique_ptr<CNumberLog> m_log;
    std::mutex m_mutex;
};

}  // namespace

OpenedNumbers OpenDatabaseNumbers(const std::string& connection, const SerialSpec& spec,
                                  const std::optional<std::filesystem::path>& logFile) {
    // libpq's reason for a text it cannot read may quote a piece of it, which may be a password.
    const std::optional<std::string> shown = ShownDatabase(connection);
    if (!shown)
        return {nullptr,
                "--serial-db: not a PostgreSQL connection URI (postgresql://USER@HOST/DATABASE) or a list of "
                "key=value settings"};
    auto numbers = std::make_unique<CDatabaseNumbers>(connection, *shown, spec);
    if (std::string error = numbers->Open(logFile); !error.empty()) return {nullptr, error};
    return {std::move(numbers), {}};
}

}  // namespace production
