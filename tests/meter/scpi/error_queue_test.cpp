/*
 * Checks the order and overflow behaviour of the error queue, and the text an error is formatted
 * into. Reading removes the oldest entry, and an empty queue answers with the no-error code, which
 * the tests use as the end mark when draining it.
 */
#include "scpi/error_queue.h"
#include "scpi/scpi_error.h"

#include <gtest/gtest.h>

#include <vector>

namespace scpi {
namespace {

std::vector<int> DrainCodes(CErrorQueue& queue) {
    std::vector<int> codes;
    for (Error error = queue.Next(); error.code != NO_ERROR; error = queue.Next()) codes.push_back(error.code);
    return codes;
}

TEST(ErrorQueue, OldestFirstThenNoError) {
    CErrorQueue queue;
    queue.Push({UNDEFINED_HEADER, "FOO"});
    // Pushing the no-error code stores nothing, so the size stays at 2; a stored one would look
    // like the end of the queue.
    queue.Push({NO_ERROR, {}});
    queue.Push({DATA_OUT_OF_RANGE, {}});
    EXPECT_EQ(queue.Size(), 2U);
    const Error first = queue.Next();
    EXPECT_EQ(first.code, UNDEFINED_HEADER);
    EXPECT_EQ(first.detail, "FOO");
    EXPECT_EQ(DrainCodes(queue), (std::vector<int>{DATA_OUT_OF_RANGE}));
    EXPECT_EQ(queue.Next().code, NO_ERROR);
    queue.Push({SYNTAX_ERROR, {}});
    queue.Clear();
    EXPECT_EQ(queue.Size(), 0U);
}

TEST(ErrorQueue, OverflowReplacesTheNewestEntryOnce) {
    CErrorQueue queue(4);
    // Six errors meet four places: -101 to -104 fill them, -105 turns the newest entry, -104, into
    // the overflow entry, and -106 leaves the queue as it is.
    for (int code = -101; code >= -106; --code) queue.Push({code, {}});
    EXPECT_EQ(queue.Size(), 4U);
    EXPECT_EQ(queue.Next().code, -101);
    // Room again: a new error goes after the overflow entry.
    queue.Push({EXECUTION_ERROR, {}});
    EXPECT_EQ(DrainCodes(queue), (std::vector<int>{-102, -103, QUEUE_OVERFLOW, EXECUTION_ERROR}));
}

TEST(ScpiError, FormattedAsTheErrorQueryReplies) {
    const struct {
        Error error;
        const char* line;
    } cases[] = {
        {{NO_ERROR, {}}, "0,\"No error\""},
        {{UNDEFINED_HEADER, "FOO:BAR"}, "-113,\"Undefined header;FOO:BAR\""},
        {{QUEUE_OVERFLOW, {}}, "-350,\"Queue overflow\""},
        {{STRING_DATA_ERROR, "say \"hi\""}, "-150,\"String data error;say \"\"hi\"\"\""},
        {{101, "Verify failed;3 bytes differ, first at 0x10"}, "101,\"Verify failed;3 bytes differ, first at 0x10\""},
    };
    // A quote inside the detail is doubled, so it cannot be read as the end of the quoted text.
    for (const auto& c : cases) EXPECT_EQ(FormatError(c.error), c.line);
    EXPECT_EQ(StandardText(INPUT_BUFFER_OVERRUN), "Input buffer overrun");

    // A header of a whole line in the detail is cut to what a client reads.
    const std::string line = FormatError({UNDEFINED_HEADER, std::string(4000, 'X')});
    // The limit of 255 covers everything between the quotes: "Undefined header;" takes 17
    // characters, leaving 238 of the 4000 X's.
    EXPECT_EQ(line.size(), std::string("-113,\"\"").size() + 255);
}

}  // namespace
}  // namespace scpi
