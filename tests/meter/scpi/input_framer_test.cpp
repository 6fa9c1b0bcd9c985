#include "scpi/input_framer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace scpi {
namespace {

constexpr std::size_t LINE_LIMIT = 16;
constexpr std::size_t BLOCK_LIMIT = 8;

// The messages as text, an error as E<code>, and E<code>! when it ends the input.
std::vector<std::string> Drain(CInputFramer& framer) {
    std::vector<std::string> messages;
    while (auto message = framer.Next()) {
        messages.push_back(message->error ? "E" + std::to_string(message->error->code) + (message->endsInput ? "!" : "")
                                          : message->text);
    }
    return messages;
}

// Fed whole, and in pieces of every size up to 5 bytes: the pieces must not change the messages.
std::vector<std::string> Frame(const std::string& stream) {
    std::vector<std::string> whole;
    for (std::size_t piece = 0; piece <= 5; ++piece) {
        CInputFramer framer(LINE_LIMIT, BLOCK_LIMIT);
        std::vector<std::string> messages;
        const std::size_t step = piece == 0 ? std::max<std::size_t>(stream.size(), 1) : piece;
        for (std::size_t at = 0; at < stream.size(); at += step) {
            framer.Feed(std::span(stream).subspan(at, std::min(step, stream.size() - at)));
            const auto taken = Drain(framer);
            messages.insert(messages.end(), taken.begin(), taken.end());
        }
        if (piece == 0) {
            whole = messages;
        } else {
            EXPECT_EQ(messages, whole) << "in pieces of " << piece << ": " << stream;
        }
    }
    return whole;
}

using Messages = std::vector<std::string>;

TEST(InputFramer, CutsAtNewlinesOutsideBlocksAndStrings) {
    const struct {
        std::string stream;
        Messages messages;
    } cases[] = {
        {"*IDN?\n", {"*IDN?"}},
        {"*IDN?\r\n*RST\n", {"*IDN?", "*RST"}},
        {"A\n\n\r\nB\n", {"A", "B"}},
        {"*IDN?", {}},
        {"A\rB\n", {"A\rB"}},
        {"W #15a\nb\rc\nX\n", {"W #15a\nb\rc", "X"}},
        {"W #12a\r\n", {"W #12a\r"}},  // the return is the block's last byte, not the line's end
        {"A \"x\ny\"\nB\n", {"A \"x\ny\"", "B"}},
        {"A 'x\ny'\n", {"A 'x\ny'"}},
        {"A \"x\"\"\n\"\n", {"A \"x\"\"\n\""}},
        {"A \"'\"\n", {"A \"'\""}},
        {"A #HFF\n", {"A #HFF"}},
        {"A #3\nB\n", {"A #3", "B"}},
        {"W #10\n", {"W #10"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Frame(c.stream), c.messages) << c.stream;
}

TEST(InputFramer, MessageOverALimitIsAnErrorAndTheNextOneStillComes) {
    const struct {
        std::string stream;
        Messages messages;
    } cases[] = {
        {"ABCDEFGHIJKLMNOP\r\n", {"ABCDEFGHIJKLMNOP"}},
        {"ABCDEFGHIJKLMNOPQ\nB\n", {"E-223", "B"}},
        {"ABCDEFGHIJKLMNOP\rQ\nB\n", {"E-223", "B"}},
        {"A \"12345678901234567890\nB\n", {"E-223", "B"}},
        // Block bytes do not count towards the line.
        {"WWWWWWWW #18abcdefgh\n", {"WWWWWWWW #18abcdefgh"}},
        {"W #0abc\nB\n", {"E-161", "B"}},
        // A block over the limit is an error as soon as its header says so, and the last message: nothing
        // waits for bytes that may never come, nor reads an image's bytes as commands.
        {"A\nW #19abcdefghi\nB\n", {"A", "E-223!"}},
        {"W #19abc\ndefgh;X\nB\n", {"E-223!"}},
        {"W #9999999999\n*IDN?\n", {"E-223!"}},
        {"W #9999999999", {"E-223!"}},
        {"W #15abcde,#14fghi\nB\n", {"E-223!"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Frame(c.stream), c.messages) << c.stream;
}

TEST(InputFramer, ErrorsSayWhichLimit) {
    CInputFramer framer(LINE_LIMIT, BLOCK_LIMIT);
    framer.Feed(std::string_view("ABCDEFGHIJKLMNOPQ\nW #15abcde,#14fghi\n"));
    const auto line = framer.Next();
    const auto block = framer.Next();
    ASSERT_TRUE(line && line->error && block && block->error);
    EXPECT_EQ(line->error->detail, "line longer than 16 bytes");
    EXPECT_EQ(block->error->detail, "block of 9 bytes, at most 8");
}

// What a client sends must not fill the server's memory: a megabyte without a newline, or a block that
// claims a megabyte, is held only up to the limits; the message after the long line still comes.
TEST(InputFramer, HoldsNoMoreThanItsLimitsWhateverIsFed) {
    constexpr std::size_t SERVER_LINE = 4096;
    constexpr std::size_t SERVER_BLOCK = 65536;
    const std::string megabyte(1 << 20, 'A');
    const struct {
        std::string stream;
        Messages messages;
    } cases[] = {
        {megabyte, {"E-223", "*IDN?"}},
        {"PROG:WRIT #71048576" + megabyte, {"E-223!"}},
    };
    for (const auto& [stream, expected] : cases) {
        CInputFramer framer(SERVER_LINE, SERVER_BLOCK);
        Messages messages;
        std::size_t mostHeld = 0;
        for (std::size_t at = 0; at < stream.size(); at += 1500) {
            framer.Feed(std::span(stream).subspan(at, std::min<std::size_t>(1500, stream.size() - at)));
            mostHeld = std::max(mostHeld, framer.HeldBytes());
            const auto taken = Drain(framer);
            messages.insert(messages.end(), taken.begin(), taken.end());
        }
        framer.Feed(std::string_view("\n*IDN?\n"));
        const auto taken = Drain(framer);
        messages.insert(messages.end(), taken.begin(), taken.end());
        EXPECT_LE(mostHeld, SERVER_LINE + SERVER_BLOCK);
        EXPECT_EQ(messages, expected);
    }
}

}  // namespace
}  // namespace scpi
