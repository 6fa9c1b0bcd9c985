#include "cli/ui/event_loop/write_job.h"

// Project
#include "cli/result_lines.h"
#include "production/serial_state_file.h"

// Standard
#include <algorithm>
#include <cstdio>

namespace metercli {

bool CWriteJob::Prepare() {
    if (!CChipJob::Prepare()) return false;
    if (Options().serial.empty()) return true;
    return PrepareSerialNumbers();
}

bool CWriteJob::PrepareSerialNumbers() {
    const production::SerialFormatInput format =
        production::ParseSerialFormat(Options().serialFormat.empty() ? "le" : Options().serialFormat);
    if (!format.error.empty()) {
        Fail(EXIT_USAGE, format.error);
        return false;
    }
    const production::SerialSpecInput spec = production::ParseSerialSpec(Options().serial, format.format);
    if (!spec.error.empty()) {
        Fail(EXIT_USAGE, spec.error);
        return false;
    }
    if (const std::string outside = production::CheckSerialInChip(spec.spec, Image().Bytes().size()); !outside.empty()) {
        Fail(EXIT_USAGE, outside);
        return false;
    }
    m_serial = spec.spec;
    m_stateFile = Options().serialStateFile.empty() ? production::DefaultSerialStatePath(Options().arguments[1])
                                                    : Options().serialStateFile;
    const production::SerialState state = production::ReadSerialState(m_stateFile, *m_serial);
    switch (state.status) {
    case production::SerialStateStatus::CannotRead:
    case production::SerialStateStatus::Refused:
        Fail(EXIT_FILE, state.error);
        return false;
    case production::SerialStateStatus::Fresh:
        // Written before the first chip: a place that refuses the file is found before a number is used.
        if (const std::string error = production::WriteSerialState(m_stateFile, *m_serial, state.next); !error.empty()) {
            Fail(EXIT_FILE, error);
            return false;
        }
        break;
    case production::SerialStateStatus::Continued:
        break;
    }
    m_nSerial = state.next;
    return true;
}

void CWriteJob::StartExchange() {
    Image().Assign(FileBytes());
    if (m_serial) {
        // The number after this one must exist before this one is used: the state file has to move past it.
        const production::SerialNumber next = production::NextSerialNumber(*m_serial, m_nSerial);
        std::string problem = next.error;
        if (problem.empty()) problem = production::Stamp(*m_serial, m_nSerial, Image().Buffer());
        if (!problem.empty()) {
            Fail(EXIT_USAGE, problem);
            PrintSummary();
            return;
        }
    }
    Write();
}

void CWriteJob::Written() {
    if (Options().verify) {
        Read(programmer::EChipRead::Verify);
        return;
    }
    const ChipOutcome outcome{"write", ChipName(), Image().Bytes().size(), true, "Write chip OK",
                              Options().arguments[1], {}};
    for (const std::string& line : ChipLines(outcome, {}, {}, Options().json)) PrintLine(line);
    ChipDone(true);
}

void CWriteJob::ReadDone() { ChipDone(ReportVerify("write")); }

void CWriteJob::ChipDone(bool verified) {
    ++m_nChips;
    if (!verified) ++m_nFailed;
    if (m_serial) {
        if (verified) {
            const production::SerialNumber next = production::NextSerialNumber(*m_serial, m_nSerial);
            if (const std::string error = production::WriteSerialState(m_stateFile, *m_serial, next.value);
                !error.empty()) {
                // The chip carries the number, but the file could not record it: going on would give it again.
                Fail(EXIT_FILE, error + ". The chip with serial number " + std::to_string(m_nSerial) +
                                    " verified, but the next run would number another chip the same: correct the "
                                    "file before going on.");
                PrintSummary();
                return;
            }
        }
        PrintLine(SerialLine(m_nChips, m_nSerial, verified, Options().json));
        if (verified) m_nSerial = production::NextSerialNumber(*m_serial, m_nSerial).value;
    }
    if (!Options().repeatChips) {
        Finish(verified ? EXIT_DONE : EXIT_JOB_FAILED);
        return;
    }
    AskForNextChip();
}

void CWriteJob::AskForNextChip() {
    if (!m_input) m_input.emplace();
    std::fprintf(stderr, "Insert the next chip and press Enter (q and Enter to stop): ");
    std::fflush(stderr);
    m_input->AskForLine([this](std::optional<std::string> line) {
        if (Finished()) return;
        if (!line || *line == "q" || *line == "Q") {
            if (!line) std::fputc('\n', stderr);
            PrintSummary();
            Finish(m_nFailed == 0 ? EXIT_DONE : EXIT_JOB_FAILED);
            return;
        }
        StartExchange();
    });
}

void CWriteJob::PrintSummary() const {
    if (!Options().repeatChips) return;
    std::fprintf(stderr, "meter-cli: %llu chips programmed, %llu verified, %llu failed\n",
                 static_cast<unsigned long long>(m_nChips), static_cast<unsigned long long>(m_nChips - m_nFailed),
                 static_cast<unsigned long long>(m_nFailed));
}

void CWriteJob::Interrupted(int exitStatus) {
    CChipJob::Interrupted(exitStatus);
    PrintSummary();
}

}  // namespace metercli
