/*
 * Chooses, for the three commands that only read a chip, which kind of read to request and what to
 * make of the bytes once they have arrived. The base class prepares the image, calls StartExchange
 * once the instrument has identified itself, and calls ReadDone when the read has filled the
 * image. Each ReadDone ends the job through Finish or Fail; these only queue the closing of the
 * port, so they can be called while the reply is still being handled.
 */
#include "cli/ui/event_loop/chip_commands.h"

// Project
#include "cli/result_lines.h"
#include "common/file_access.h"
#include "programmer/buffer_file.h"
#include "programmer/chip_check.h"
#include "programmer/file_result.h"
#include "programmer/verify_result.h"

// System
#include <unistd.h>

namespace metercli {

namespace {

// Whether a new file can be made beside `file` (the save writes a new file there, then renames it); the
// chip is not read for a file that could not be saved.
std::error_code CannotSaveBeside(const std::filesystem::path& file) {
    // A bare name such as "chip.bin" has an empty parent path, which access() rejects; it means
    // the current directory, hence ".".
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return {errno, std::generic_category()};
    return {};
}

}  // namespace

// ---- read ---------------------------------------------------------------------------------------------

bool CReadJob::LoadImage() {
    if (const std::error_code error = CannotSaveBeside(Options().outputFile)) {
        Fail(EXIT_FILE, fileio::CannotWriteText(Options().outputFile, error));
        return false;
    }
    return true;
}

void CReadJob::StartExchange() { Read(programmer::EChipRead::Read); }

// The exchange has succeeded by now, but the job has not: a failed save ends it with EXIT_FILE and
// prints no result line.
void CReadJob::ReadDone() {
    const programmer::BufferFileResult saved = programmer::SaveBufferFile(Options().outputFile, Image().Bytes());
    if (!saved.ok) {
        Fail(EXIT_FILE, saved.message);
        return;
    }
    const ChipOutcome outcome{"read", ChipName(), Image().Bytes().size(), true,
                              std::string(programmer::READ_CHIP_OK), Options().outputFile.string(), {}};
    for (const std::string& line : ChipLines(outcome, {}, {}, Options().json)) PrintLine(line);
    Finish(EXIT_DONE);
}

// ---- verify -------------------------------------------------------------------------------------------

void CVerifyJob::StartExchange() { Read(programmer::EChipRead::Verify); }

void CVerifyJob::ReadDone() { Finish(ReportVerify("verify") ? EXIT_DONE : EXIT_JOB_FAILED); }

// ---- blank check --------------------------------------------------------------------------------------

void CBlankJob::StartExchange() { Read(programmer::EChipRead::BlankCheck); }

void CBlankJob::ReadDone() {
    const std::span<const std::uint8_t> chip = Image().Bytes();
    // The blank test sets outcome.ok, which also picks the exit status, so the printed result and
    // the status cannot disagree.
    ChipOutcome outcome{"blank", ChipName(), chip.size(), programmer::IsBlank(chip), programmer::BlankCheckText(chip),
                        {}, {}};
    for (const std::string& line : ChipLines(outcome, {}, {}, Options().json)) PrintLine(line);
    Finish(outcome.ok ? EXIT_DONE : EXIT_JOB_FAILED);
}

}  // namespace metercli
