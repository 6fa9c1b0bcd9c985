#pragma once

// Cuts the byte stream from a client into program messages. A message ends at a newline (a carriage return
// before it is dropped), but not at one inside a definite-length block (`#<n><n digits><bytes>`), whose
// bytes are binary, nor inside a quoted string. What a client may send is bounded: a message whose text
// outgrows the line limit is reported as an error and the rest of its line is dropped as it arrives. A block
// whose header claims more than the block limit is reported at once and ends the input: where its bytes
// end cannot be told (a mistyped length claims bytes that never come, a real image holds newlines), and
// nothing after it is taken. The framer holds about one line and one block however much is fed.

// Project
#include "scpi/scpi_error.h"

// Standard
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>

namespace scpi {

struct FramedMessage {
    std::string text;            // without the newline; empty when error is set
    std::optional<Error> error;  // -223 over a limit, -161 an indefinite-length block
    bool endsInput = false;      // nothing more comes: the connection is to be closed
};

class CInputFramer {
public:
    CInputFramer(std::size_t maxLineBytes, std::size_t maxBlockBytes);

    // Complete messages wait until Next() takes them: call Next() until it gives nothing after each Feed.
    void Feed(std::span<const char> bytes);
    [[nodiscard]] std::optional<FramedMessage> Next();

    // The bytes held: the message in progress and those waiting for Next().
    [[nodiscard]] std::size_t HeldBytes() const;

private:
    enum class State { Text, Quote, BlockDigitCount, BlockLength, BlockData, Drop, Ended };

    // Each takes bytes from the front of `bytes` and returns how many it took.
    std::size_t TakeText(std::span<const char> bytes);
    std::size_t TakeBlockHeader(char c);
    std::size_t TakeBlockBytes(std::span<const char> bytes);
    void AppendText(char c);
    void EndMessage();
    void Fail(Error error);

    std::size_t m_maxLineBytes;
    std::size_t m_maxBlockBytes;

    State m_state = State::Text;
    std::string m_message;
    std::size_t m_blockBytes = 0;       // of m_message, which the line limit does not count
    bool m_endsWithTextReturn = false;  // m_message ends with a '\r' that is not a block byte
    char m_quote = 0;
    std::size_t m_lengthDigits = 0;     // still to come in a block header
    std::size_t m_blockLength = 0;
    std::size_t m_blockRemaining = 0;

    std::deque<FramedMessage> m_complete;
    std::size_t m_completeBytes = 0;
};

}  // namespace scpi
