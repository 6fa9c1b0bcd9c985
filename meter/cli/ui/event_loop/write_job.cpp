/*
 * Writes the file's image to one chip or to a run of them, each with its own serial number if one
 * is asked for. StartExchange restores the image, takes and stamps a number, then writes; Written
 * and ReadDone lead through the optional verify to EndChip, which counts the chip and records what
 * became of its number. ChipDone then ends the job or reports to the production line, which is
 * shared with other stations and can be stopped by any of them.
 */
#include "cli/ui/event_loop/write_job.h"

// Project
#include "common/crc32.h"

namespace metercli {

namespace {

production::NumberEnd NumberEndOf(ChipEnd end) {
    switch (end) {
    case ChipEnd::Verified:
        return production::NumberEnd::Verified;
    case ChipEnd::Written:
        return production::NumberEnd::Written;
    case ChipEnd::VerifyFailed:
        return production::NumberEnd::VerifyFailed;
    case ChipEnd::Interrupted:
        return production::NumberEnd::Interrupted;
    case ChipEnd::NoDevice:
        return production::NumberEnd::NoDevice;
    // Leaves the switch for the return below, which also covers a value outside the enumeration.
    case ChipEnd::NotWritten:
        break;
    }
    return production::NumberEnd::NotWritten;
}

// `text` and `more` as two sentences.
std::string ThenSay(std::string text, std::string_view more) {
    // "Disk full" and "The line stops." give "Disk full. The line stops."; a full stop already
    // there is not doubled.
    if (!text.empty() && text.back() != '.') text += '.';
    return text + " " + std::string(more);
}

}  // namespace

CWriteJob::CWriteJob(const CliOptions& options, const settings::CProfile& profile, commlink::CPortSettings portSettings,
                     IProductionLine& line)
    : CChipJob(options, profile, std::move(portSettings)), m_line(line) {}

bool CWriteJob::Prepare() {
    if (!CChipJob::Prepare()) return false;
    if (Options().serial.empty()) return true;
    return PrepareSerialNumber();
}

// The format comes first because parsing the serial specification needs it, and the place of the
// number is checked against the image size before any number is taken.
bool CWriteJob::PrepareSerialNumber() {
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
    return true;
}

void CWriteJob::Connected(const std::string& identification) {
    m_strIdentification = identification;
    CChipJob::Connected(identification);
}

production::StationInfo CWriteJob::ThisStation() {
    return {m_line.HostName(), Session().Link().PortSettings().m_strPort, m_strIdentification};
}

void CWriteJob::NextChip() {
    if (!Finished()) StartExchange();
}

void CWriteJob::EndRun() { End(m_counts.AllGood() ? EXIT_DONE : EXIT_JOB_FAILED); }

void CWriteJob::StartExchange() {
    // Another station found the numbers gone while this one connected.
    if (m_line.Stopping()) {
        EndRun();
        return;
    }
    // Every chip starts from the file's bytes, because Stamp writes the serial number into this
    // same image.
    Image().Assign(FileBytes());
    ++m_nChip;
    m_bUnderWay = true;
    m_bWritten = false;
    if (m_serial && !TakeNumber()) return;
    Write();
}

// False means the chip must not be written; the job has then already been failed, so the caller
// just returns.
bool CWriteJob::TakeNumber() {
    production::ISerialNumbers* numbers = m_line.Numbers();
    production::NumberEvent taken;
    taken.station = ThisStation();
    taken.chip = ChipName();
    const production::TakenNumber number = numbers->Take(taken);
    if (!number.error.empty()) {
        // Not a chip of the run: it never had a number, and it is not written.
        m_bUnderWay = false;
        --m_nChip;
        m_line.StopLine();
        Fail(EXIT_FILE, ThenSay(number.error, "The line stops: no chip is written without a serial number."));
        return false;
    }
    m_number = number.number;
    if (const std::string problem = production::Stamp(*m_serial, *m_number, Image().Buffer()); !problem.empty()) {
        m_line.StopLine();
        // The number is already taken, so its end is recorded as not written. If that record
        // fails, EndChip has reported its own error and this one is not added.
        if (EndChip(ChipEnd::NotWritten)) Fail(EXIT_USAGE, problem);
        return false;
    }
    // Computed after stamping, so the recorded checksum covers the image with this chip's number
    // in it.
    m_nImageCrc = checksum::Crc32(Image().Bytes());
    return true;
}

// Closes the chip under way once; a later call for the same chip does nothing and returns true.
// False means that the number's end could not be recorded and the job has failed, so callers must
// not go on to the next chip.
bool CWriteJob::EndChip(ChipEnd end, std::optional<std::uint64_t> differingBytes,
                        std::optional<std::uint64_t> firstAddressNotWritten) {
    if (!m_bUnderWay) return true;
    m_bUnderWay = false;
    m_counts.Add(end);
    if (!m_number) return true;
    const std::uint64_t number = *m_number;
    m_number.reset();
    PrintLine(SerialLine(m_nChip, number, end, Options().json));
    production::NumberEvent event;
    event.station = ThisStation();
    event.chip = ChipName();
    event.number = number;
    event.end = NumberEndOf(end);
    // A chip that was not written gets no image checksum in its record.
    if (end != ChipEnd::NotWritten) event.imageCrc32 = m_nImageCrc;
    event.differingBytes = differingBytes;
    event.firstAddressNotWritten = firstAddressNotWritten;
    if (const std::string error = m_line.Numbers()->Record(event); !error.empty()) {
        m_line.StopLine();
        Fail(EXIT_FILE, ThenSay(error, "The line stops: the end of the chip with serial number " +
                                           std::to_string(number) + " could not be accounted for."));
        return false;
    }
    return true;
}

void CWriteJob::Written() {
    // Set before the verify starts, so that Interrupted can tell a stopped verify from a chip not
    // yet written.
    m_bWritten = true;
    if (Options().verify) {
        Read(programmer::EChipRead::Verify);
        return;
    }
    const ChipOutcome outcome{"write", ChipName(), Image().Bytes().size(), true, "Write chip OK",
                              Options().arguments[1], {}};
    for (const std::string& line : ChipLines(outcome, {}, {}, Options().json)) PrintLine(line);
    if (EndChip(ChipEnd::Written)) ChipDone(true);
}

void CWriteJob::ReadDone() {
    const std::uint64_t differing = DifferingAddresses(Image().SetAside(), Image().Bytes()).size();
    const bool verified = ReportVerify("write");
    // The count of differing bytes is recorded only for a failed verify.
    const bool accounted = verified ? EndChip(ChipEnd::Verified) : EndChip(ChipEnd::VerifyFailed, differing);
    if (accounted) ChipDone(verified);
}

// A single chip decides the exit status itself; in a repeated run the line is told instead, and
// EndRun later judges all the counts together.
void CWriteJob::ChipDone(bool good) {
    if (!Options().repeatChips) {
        End(good ? EXIT_DONE : EXIT_JOB_FAILED);
        return;
    }
    m_line.ChipEnded(*this);
}

void CWriteJob::Interrupted(int exitStatus) {
    if (m_bUnderWay) {
        // A write stopped after 4096 bytes records 4096 as the first address not written, as
        // addresses start at 0. A stopped verify is not a ChipWrite transfer and falls to the next
        // case, where the image size, one past the last address, says that everything was written.
        const std::optional<control::CProtocolEngine::Transfer> transfer = Session().Engine().RunningTransfer();
        if (transfer && transfer->kind == control::CProtocolEngine::Transfer::Kind::ChipWrite) {
            EndChip(ChipEnd::Interrupted, std::nullopt, static_cast<std::uint64_t>(transfer->done));
        } else if (m_bWritten) {
            // Written whole, its verify stopped.
            EndChip(ChipEnd::Interrupted, std::nullopt, static_cast<std::uint64_t>(Image().Bytes().size()));
        } else {
            EndChip(ChipEnd::NotWritten);
        }
    }
    CChipJob::Interrupted(exitStatus);
}

void CWriteJob::LinkLost(const std::string& advice) {
    // The chip is closed before the base class handles the loss, so its number is accounted for;
    // between chips this does nothing.
    EndChip(ChipEnd::NoDevice);
    CChipJob::LinkLost(advice);
}

}  // namespace metercli
