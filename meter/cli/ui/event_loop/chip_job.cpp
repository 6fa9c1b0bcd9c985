/*
 * Carries the part common to the chip commands: it looks the chip up, sizes and fills the
 * session's image, and turns the page's events into calls a derived job overrides. Prepare runs
 * before there is a link; Connected then calls StartExchange, which requests a read or a write,
 * and the page's callbacks lead to ReadDone or Written. The image is shared with the session, so a
 * read puts the chip's bytes where the file's were; the copy in m_fileBytes and the set-aside
 * bytes keep the earlier content within reach.
 */
#include "cli/ui/event_loop/chip_job.h"

// Project
#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_location.h"
#include "cli/catalogue_choice.h"
#include "cli/result_lines.h"
#include "programmer/address_text.h"
#include "programmer/buffer_file.h"
#include "programmer/chip_check.h"
#include "programmer/file_result.h"
#include "programmer/verify_result.h"

// Standard
#include <algorithm>
#include <chrono>
#include <cstdio>

// System
#include <unistd.h>

namespace metercli {

// Addresses count from 0, so the number of bytes sent is also the first address not written: after
// 256 bytes, addresses 0 to 255 were sent and 256 is next.
std::optional<std::string> StoppedChipWriteText(const control::CProtocolEngine& engine) {
    const std::optional<control::CProtocolEngine::Transfer> transfer = engine.RunningTransfer();
    if (!transfer || transfer->kind != control::CProtocolEngine::Transfer::Kind::ChipWrite) return std::nullopt;
    // The chip holds the image up to where the write came, and whatever it held before beyond that.
    return "the write was stopped: the chip is incomplete. " + std::to_string(transfer->done) + " of " +
           std::to_string(transfer->total) + " bytes were sent; the first not written is at address " +
           "0x" + programmer::AddressText(transfer->done) + ".";
}

CChipJob::CChipJob(const CliOptions& options, const settings::CProfile& profile, commlink::CPortSettings portSettings)
    : CJob(options, profile, std::move(portSettings)), m_image(Session().ChipImage()), m_page(Session().Programmer()) {
    // The timer stops and the bar ends before ReadDone, so that its result lines do not land on a
    // bar still being drawn.
    m_page.OnRead([this] {
        m_readProgress.stop();
        ProgressShown().End();
        ReadDone();
    });
    m_readProgress.setInterval(std::chrono::milliseconds(100));
    QObject::connect(&m_readProgress, &QTimer::timeout, [this] {
        // A job that ends in mid-read may never reach the OnRead handler, so the timer also stops
        // itself here.
        if (Finished()) {
            m_readProgress.stop();
            return;
        }
        // Outside this state the link's byte count does not belong to chip data.
        if (Session().Engine().GetState() != control::State::ChipReadData) return;
        const long size = static_cast<long>(m_image.Bytes().size());
        // Capped at the image size, so the bar never passes its end if more bytes are counted than
        // the image holds.
        ProgressShown().Show("READ CHIP", std::min(static_cast<long>(Session().Link().ReplyBytesSoFar()), size), size);
    });
    m_page.OnWritten([this] { Written(); });
}

bool CChipJob::Prepare() {
    const ChosenChip chosen = ChooseChip(Options().arguments.front(), Options().catalogueFile);
    if (!chosen.error.empty()) {
        Fail(chosen.status, chosen.error);
        return false;
    }
    m_strChip = chosen.name;
    m_params = chosen.params;
    if (chosen.size == 0) {
        Fail(EXIT_USAGE, programmer::NoSizeText(m_strChip));
        return false;
    }
    // The order matters: the image gets the chip's size, then blank bytes, and only then the file,
    // so a file shorter than the chip leaves blank bytes after it.
    m_image.Fit(m_strChip, chosen.size);
    std::fill(m_image.Buffer().begin(), m_image.Buffer().end(), programmer::BLANK_BYTE);
    if (!LoadImage()) return false;
    Session().Show({.programmer = &m_page});
    Session().Engine().SetPage(control::PAGE_PROG);
    return true;
}

bool CChipJob::LoadImage() {
    // With the chip as the only argument there is no file to load, and the image stays blank.
    if (Options().arguments.size() < 2) return true;
    const std::filesystem::path file = Options().arguments[1];
    // The job fills the chip with blank bytes before the file goes over them (Prepare).
    const programmer::BufferFileResult loaded = programmer::LoadBufferFile(
        file, m_image.Buffer(),
        Options().command == Command::Verify ? programmer::EUncoveredBytes::ExpectedBlank
                                             : programmer::EUncoveredBytes::WrittenBlank);
    if (!loaded.ok) {
        Fail(EXIT_FILE, loaded.message);
        return false;
    }
    if (!loaded.message.empty()) Warn(loaded.message);
    // Copied because a later read overwrites the image.
    m_fileBytes.assign(m_image.Bytes().begin(), m_image.Bytes().end());
    return true;
}

void CChipJob::Connected(const std::string&) { StartExchange(); }

void CChipJob::Read(programmer::EChipRead purpose) {
    // The purpose is recorded before the request goes out, so it is in place when the reply
    // arrives.
    m_image.BeginRead(purpose);
    Session().Requests().RequestChipRead(m_params.bytes);
    if (ProgressShown().OnTerminal()) m_readProgress.start();
}

void CChipJob::Write() {
    m_image.ForgetRead();
    Session().Requests().RequestChipWrite(m_params.bytes);
}

void CChipJob::StartExchange() {}
void CChipJob::ReadDone() {}
void CChipJob::Written() {}

bool CChipJob::ReportVerify(const std::string& job) {
    const std::span<const std::uint8_t> expected = m_image.SetAside();
    const std::span<const std::uint8_t> found = m_image.Bytes();
    ChipOutcome outcome{job, m_strChip, found.size(), true, {}, {}, DifferingAddresses(expected, found)};
    if (Options().arguments.size() > 1) outcome.file = Options().arguments[1];
    outcome.ok = outcome.differences.empty();
    if (outcome.ok) {
        outcome.text = std::string(programmer::VERIFY_CHIP_OK);
    } else {
        outcome.text = programmer::CompareText(expected, found);
    }
    // The lines are made before PutBack, which changes the image that was compared.
    for (const std::string& line : ChipLines(outcome, expected, found, Options().json)) PrintLine(line);
    m_image.PutBack();
    return outcome.ok;
}

void CChipJob::Interrupted(int exitStatus) {
    // Asked before Finish, while the engine still reports the transfer as running.
    if (const std::optional<std::string> stopped = StoppedChipWriteText(Session().Engine())) {
        Warn(*stopped);
        // Quit waits this long after the port has closed before it ends the loop or reports the
        // end.
        HoldExitAfterClose(INSTRUMENT_GIVES_UP);
        Finish(exitStatus);
        return;
    }
    CJob::Interrupted(exitStatus);
}

}  // namespace metercli
