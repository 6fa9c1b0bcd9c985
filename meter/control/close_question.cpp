/*
 * Picks the one question to put before the main window closes. A chip write is looked at first,
 * then a firmware upgrade; with neither, the changed flag alone goes on to the chip image's own
 * question. The text is built from the arguments at every call and nothing is kept, so asking
 * again gives the current counts.
 */
#include "control/close_question.h"

// Project
#include "programmer/unsaved_image.h"

namespace control {

namespace {

std::string Sent(int done, int total, const char* unit) {
    return std::to_string(done) + " of " + std::to_string(total) + " " + unit + " are sent";
}

}  // namespace

std::string CloseQuestion(const std::optional<CProtocolEngine::Transfer>& transfer, bool imageChanged) {
    using Kind = CProtocolEngine::Transfer::Kind;
    if (transfer && transfer->kind == Kind::ChipWrite) {
        // A total of 0 takes the second sentence, so "0 of 0 bytes" is never shown.
        const std::string progress =
            transfer->total > 0 ? "The chip is being written: " + Sent(transfer->done, transfer->total, "bytes") + "."
                                : "A chip write is starting.";
        return progress + " Closing now leaves the chip half written.\n\nClose anyway?";
    }
    if (transfer && transfer->kind == Kind::Upgrade) {
        // Counted as the progress window counts, which names the line one ahead of those sent.
        const std::string total = std::to_string(transfer->total);
        std::string progress = "The instrument is starting a firmware upgrade.";
        if (transfer->total > 0 && transfer->shownLine <= transfer->total)
            progress = "The instrument's firmware is being upgraded: line " + std::to_string(transfer->shownLine) +
                       " of " + total + ".";
        else if (transfer->total > 0)
            progress = "The instrument's firmware is being upgraded: all " + total +
                       " lines are sent, and the loader is finishing.";
        return progress +
               " Closing now leaves the instrument without working firmware until an upgrade runs to its end.\n\n"
               "Close anyway?";
    }
    return programmer::UnsavedImageQuestion(imageChanged, programmer::EImageReplacedBy::Closing);
}

}  // namespace control
