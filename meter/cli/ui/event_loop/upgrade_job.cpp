/*
 * Loads the firmware file in Prepare and, once connected, requests its transfer to the instrument.
 * The engine's closing message then decides the exit status.
 */
#include "cli/ui/event_loop/upgrade_job.h"

// Project
#include "cli/result_lines.h"
#include "programmer/firmware_file.h"

namespace metercli {

bool CUpgradeJob::Prepare() {
    programmer::FirmwareFile firmware = programmer::ReadFirmwareFile(Options().arguments.front());
    if (!firmware.ok) {
        Fail(EXIT_FILE, firmware.message);
        return false;
    }
    m_firmware = std::move(firmware.bytes);
    Session().Engine().SetPage(control::PAGE_NONE);
    return true;
}

void CUpgradeJob::Connected(const std::string&) { Session().Requests().RequestFwUpgrade(m_firmware); }

// Whatever the text, the first message ends the job; only an exact match with the completion text
// counts as success.
void CUpgradeJob::Message(const std::string& text) {
    if (Finished()) return;
    const bool ok = text == control::UPGRADE_COMPLETED_TEXT;
    ProgressShown().End();
    PrintLine(UpgradeLine(Options().arguments.front(), ok, text, Options().json));
    Finish(ok ? EXIT_DONE : EXIT_JOB_FAILED);
}

void CUpgradeJob::Interrupted(int exitStatus) {
    // Only a transfer still running gets this warning, with its progress in lines; otherwise the
    // base class handles the interruption.
    if (const auto transfer = Session().Engine().RunningTransfer()) {
        Warn("the upgrade was stopped after " + std::to_string(transfer->done) + " of " +
             std::to_string(transfer->total) +
             " lines: the instrument's firmware is incomplete. Run the upgrade again before using it.");
        Finish(exitStatus);
        return;
    }
    CJob::Interrupted(exitStatus);
}

}  // namespace metercli
