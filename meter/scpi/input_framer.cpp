#include "scpi/input_framer.h"

// Standard
#include <algorithm>
#include <cstring>
#include <utility>

namespace scpi {

CInputFramer::CInputFramer(std::size_t maxLineBytes, std::size_t maxBlockBytes)
    : m_maxLineBytes(maxLineBytes), m_maxBlockBytes(maxBlockBytes) {}

void CInputFramer::Feed(std::span<const char> bytes) {
    while (!bytes.empty() && m_state != State::Ended) {
        std::size_t taken = 0;
        switch (m_state) {
        case State::Text:
        case State::Quote:
            taken = TakeText(bytes);
            break;
        case State::BlockDigitCount:
        case State::BlockLength:
            taken = TakeBlockHeader(bytes.front());
            break;
        case State::BlockData:
            taken = TakeBlockBytes(bytes);
            break;
        case State::Ended:
            break;
        case State::Drop: {
            const auto* newline = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
            if (newline == nullptr) {
                taken = bytes.size();
            } else {
                taken = static_cast<std::size_t>(newline - bytes.data()) + 1;
                m_state = State::Text;
            }
            break;
        }
        }
        bytes = bytes.subspan(taken);
    }
}

std::optional<FramedMessage> CInputFramer::Next() {
    if (m_complete.empty()) return std::nullopt;
    FramedMessage message = std::move(m_complete.front());
    m_complete.pop_front();
    // An error entry has empty text, so it takes nothing off the total.
    m_completeBytes -= message.text.size();
    return message;
}

std::size_t CInputFramer::HeldBytes() const { return m_message.size() + m_completeBytes; }

std::size_t CInputFramer::TakeText(std::span<const char> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // In the Quote state a newline is stored as part of the string instead.
        if (m_state == State::Text && c == '\n') {
            EndMessage();
            continue;
        }
        AppendText(c);
        // AppendText may have failed on the line limit; Feed then gives the remaining bytes to the
        // Drop case.
        if (m_state == State::Drop) return i + 1;
        if (m_state == State::Quote) {
            if (c == m_quote) m_state = State::Text;  // a doubled quote opens the string again at once
        } else if (c == '"' || c == '\'') {
            m_quote = c;
            m_state = State::Quote;
        } else if (c == '#') {
            m_state = State::BlockDigitCount;
            return i + 1;
        }
    }
    return bytes.size();
}

std::size_t CInputFramer::TakeBlockHeader(char c) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit) {
        // Not a block (a non-decimal number, or a fault the parser reports): the byte is text.
        m_state = State::Text;
        return 0;
    }
    if (m_state == State::BlockDigitCount) {
        if (c == '0') {
            // An indefinite-length block runs to the end of the line, so the line could not be framed.
            Fail(Error{INVALID_BLOCK_DATA, "indefinite-length block"});
            return 1;
        }
        AppendText(c);
        m_lengthDigits = static_cast<std::size_t>(c - '0');
        m_blockLength = 0;
        if (m_state != State::Drop) m_state = State::BlockLength;
        return 1;
    }

    AppendText(c);
    if (m_state == State::Drop) return 1;
    m_blockLength = m_blockLength * 10 + static_cast<std::size_t>(c - '0');
    if (--m_lengthDigits > 0) return 1;

    m_blockRemaining = m_blockLength;
    if (m_blockLength == 0) {
        m_state = State::Text;
    } else if (m_blockBytes + m_blockLength > m_maxBlockBytes) {
        // Skipping the bytes the header claims would wait for what may never come (a mistyped length of ten
        // digits) and answer nothing meanwhile; taking a newline among them for the line's end would run
        // the rest of an image as commands. Neither: the input ends here.
        Fail(Error{TOO_MUCH_DATA, "block of " + std::to_string(m_blockBytes + m_blockLength) + " bytes, at most " +
                                      std::to_string(m_maxBlockBytes)});
        m_complete.back().endsInput = true;
        m_state = State::Ended;
    } else {
        m_message.reserve(m_message.size() + m_blockLength);
        m_state = State::BlockData;
    }
    return 1;
}

std::size_t CInputFramer::TakeBlockBytes(std::span<const char> bytes) {
    const std::size_t count = std::min(m_blockRemaining, bytes.size());
    m_message.append(bytes.data(), count);
    m_blockBytes += count;
    m_endsWithTextReturn = false;
    m_blockRemaining -= count;
    if (m_blockRemaining == 0) m_state = State::Text;
    return count;
}

void CInputFramer::AppendText(char c) {
    const std::size_t textBytes = m_message.size() - m_blockBytes;
    // One byte over the limit may be the carriage return before the newline, which is not kept.
    if (textBytes >= m_maxLineBytes && !(textBytes == m_maxLineBytes && c == '\r')) {
        Fail(Error{TOO_MUCH_DATA, "line longer than " + std::to_string(m_maxLineBytes) + " bytes"});
        return;
    }
    m_message += c;
    m_endsWithTextReturn = c == '\r';
}

void CInputFramer::EndMessage() {
    if (m_endsWithTextReturn) m_message.pop_back();
    // An empty message asks nothing.
    if (!m_message.empty()) {
        m_completeBytes += m_message.size();
        m_complete.push_back(FramedMessage{std::move(m_message), std::nullopt, false});
    }
    m_message = std::string();
    m_blockBytes = 0;
    m_endsWithTextReturn = false;
    m_state = State::Text;
}

void CInputFramer::Fail(Error error) {
    m_complete.push_back(FramedMessage{{}, std::move(error), false});
    m_message = std::string();
    m_blockBytes = 0;
    m_endsWithTextReturn = false;
    m_state = State::Drop;
}

}  // namespace scpi
