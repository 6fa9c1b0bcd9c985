// The question asked before the main window closes, for each thing closing would leave half done or lose.

// Project
#include "control/close_question.h"

// Test framework
#include <gtest/gtest.h>

namespace control {
namespace {

using Kind = CProtocolEngine::Transfer::Kind;

TEST(CloseQuestion, NamesWhatClosingLeavesHalfDoneOrLoses) {
    const struct Case {
        std::optional<CProtocolEngine::Transfer> transfer;
        bool imageChanged;
        std::string question;
    } cases[] = {
        {std::nullopt, false, ""},
        {std::nullopt, true,
         "The chip image has changes that were neither written to a chip nor saved to a file. Closing now loses "
         "them.\n\nClose anyway?"},
        {CProtocolEngine::Transfer{Kind::ChipWrite, 10889, 32768}, false,
         "The chip is being written: 10889 of 32768 bytes are sent. Closing now leaves the chip half written.\n\n"
         "Close anyway?"},
        {CProtocolEngine::Transfer{Kind::ChipWrite, 0, 0}, true,
         "A chip write is starting. Closing now leaves the chip half written.\n\nClose anyway?"},
        // The line as the progress window names it, one ahead of the lines sent.
        {CProtocolEngine::Transfer{Kind::Upgrade, 59, 257, 60}, false,
         "The instrument's firmware is being upgraded: line 60 of 257. Closing now leaves the instrument "
         "without working firmware until an upgrade runs to its end.\n\nClose anyway?"},
        {CProtocolEngine::Transfer{Kind::Upgrade, 257, 257, 258}, true,
         "The instrument's firmware is being upgraded: all 257 lines are sent, and the loader is finishing. Closing "
         "now leaves the instrument without working firmware until an upgrade runs to its end.\n\nClose anyway?"},
        {CProtocolEngine::Transfer{Kind::Upgrade, 0, 0, 0}, false,
         "The instrument is starting a firmware upgrade. Closing now leaves the instrument without working firmware "
         "until an upgrade runs to its end.\n\nClose anyway?"},
    };
    for (const Case& c : cases) EXPECT_EQ(CloseQuestion(c.transfer, c.imageChanged), c.question);
}

}  // namespace
}  // namespace control
