#include "production/state_file_numbers.h"

// Project
#include "common/atomic_file.h"
#include "common/file_access.h"
#include "production/file_lock.h"
#include "production/number_log.h"
#include "production/serial_state_file.h"

// Standard
#include <mutex>
#include <system_error>

// System
#include <fcntl.h>
#include <unistd.h>

namespace production {

namespace {

class CStateFileNumbers : public ISerialNumbers {
public:
    CStateFileNumbers(std::filesystem::path stateFile, const SerialSpec& spec, std::chrono::milliseconds lockWait)
        : m_stateFile(std::move(stateFile)), m_lockFile(StateLockPath(m_stateFile)), m_spec(spec),
          m_lockWait(lockWait) {}
    ~CStateFileNumbers() override {
        if (m_lockFd >= 0) ::close(m_lockFd);
    }
    CStateFileNumbers(const CStateFileNumbers&) = delete;
    CStateFileNumbers& operator=(const CStateFileNumbers&) = delete;

    std::string Open(const std::optional<std::filesystem::path>& logFile) {
        // Only looked at: the file is written under the lock alone, since a fresh file written here would
        // put the numbering back to START under a process that has taken numbers since this read.
        const SerialState state = ReadSerialState(m_stateFile, m_spec);
        if (state.status == SerialStateStatus::CannotRead || state.status == SerialStateStatus::Refused)
            return state.error;
        fileio::RegularFile lock;
        if (const std::error_code error = fileio::OpenRegularFile(m_lockFile, O_RDWR | O_CREAT, lock))
            return fileio::CannotWriteText(m_lockFile, error);
        m_lockFd = lock.fd;
        if (logFile) {
            m_log = std::make_unique<CNumberLog>();
            if (std::string error = m_log->Open(*logFile, m_lockWait); !error.empty()) return error;
        }
        return {};
    }

    TakenNumber Take(const NumberEvent& taken) override {
        // Threads of one process share the descriptor, and with it the lock, which they would both hold.
        const std::lock_guard<std::mutex> guard(m_mutex);
        CFileLock lock;
        if (std::string error = lock.Take(m_lockFd, m_lockFile, m_lockWait); !error.empty()) return {0, error};
        const SerialState state = ReadSerialState(m_stateFile, m_spec);
        if (state.status == SerialStateStatus::CannotRead || state.status == SerialStateStatus::Refused)
            return {0, state.error};
        const std::uint64_t number = state.next;
        if (std::string error = CheckSerialNumberFits(m_spec, number); !error.empty()) return {0, error};
        const SerialNumber next = NextSerialNumber(m_spec, number);
        if (!next.error.empty()) return {0, next.error};

        // The state moves past the number before the number is logged, and both are on the disk before it
        // is handed out; its chip is written only after that. So:
        // * a crash before the state file is replaced hands out nothing and changes nothing;
        // * a crash between the replacement and the log line skips the number: it is on no chip, since
        //   nobody was given it, and it is missing from the log, which is where a skipped number may be;
        // * a crash after the log line leaves a `taken` line for a number whose chip may be half written,
        //   and the next Take gives the number after it.
        // The other order would, after a crash between the log line and the replacement, log the number as
        // taken and then hand it out again: a log that shows one number taken twice looks like the fault it
        // exists to rule out.
        if (std::string error = WriteSerialState(m_stateFile, m_spec, next.value); !error.empty()) return {0, error};
        if (m_log) {
            NumberEvent event = taken;
            event.number = number;
            event.end = NumberEnd::Taken;
            if (std::string error = m_log->Append(event); !error.empty())
                return {0, error + ". The serial number " + std::to_string(number) + " is skipped."};
        }
        return {number, {}};
    }

    std::string Record(const NumberEvent& event) override {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return m_log ? m_log->Append(event) : std::string();
    }

private:
    std::filesystem::path m_stateFile;
    std::filesystem::path m_lockFile;
    SerialSpec m_spec;
    std::chrono::milliseconds m_lockWait;
    int m_lockFd = -1;
    std::unique_ptr<CNumberLog> m_log;
    std::mutex m_mutex;
};

}  // namespace

std::filesystem::path StateLockPath(const std::filesystem::path& stateFile) {
    // Beside the file that is replaced, at the end of its chain of symbolic links (which need not exist
    // yet): two stations that reach one state file through different links must meet at one lock.
    std::filesystem::path target = fileio::ReplacedFile(stateFile);
    target += ".lock";
    return target;
}

OpenedNumbers OpenStateFileNumbers(const std::filesystem::path& stateFile, const SerialSpec& spec,
                                   const std::optional<std::filesystem::path>& logFile,
                                   std::chrono::milliseconds lockWait) {
    auto numbers = std::make_unique<CStateFileNumbers>(stateFile, spec, lockWait);
    if (std::string error = numbers->Open(logFile); !error.empty()) return {nullptr, error};
    return {std::move(numbers), {}};
}

OpenedNumbers OpenStateFileNumbers(const std::filesystem::path& stateFile, const SerialSpec& spec,
                                   const std::optional<std::filesystem::path>& logFile) {
    return OpenStateFileNumbers(stateFile, spec, logFile, LOCK_WAIT);
}

}  // namespace production
