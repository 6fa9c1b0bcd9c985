#include "common/announcement_pacer.h"

// Standard
#include <algorithm>

namespace pacing {

namespace {

// Espeak at the rate a screen reader starts with says about three words a second.
constexpr Milliseconds PER_DIGIT{250};
constexpr Milliseconds PER_OTHER_CHARACTER{60};

}  // namespace

Milliseconds SpeakingTime(const std::string& text) {
    Milliseconds time{0};
    for (const char character : text) time += character >= '0' && character <= '9' ? PER_DIGIT : PER_OTHER_CHARACTER;
    return time;
}

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string NewLines(const std::string& before, const std::string& now) {
    const std::vector<std::string> old = Lines(before);
    std::string told;
    for (std::string line : Lines(now)) {
        if (std::ranges::find(old, line) != old.end()) continue;
        if (line.back() != '.' && line.back() != '!' && line.back() != '?') line += '.';
        told += told.empty() ? line : ' ' + line;
    }
    return told;
}

CAnnouncementPacer::CAnnouncementPacer(Milliseconds interval, bool waitForSpeech)
    : m_interval(interval), m_bWaitForSpeech(waitForSpeech) {}

void CAnnouncementPacer::Offer(std::string text) {
    // What the listener heard last is what the screen shows again: the one in between need not be told.
    if (text == m_told) {
        m_waiting.reset();
        return;
    }
    m_waiting = std::move(text);
}

void CAnnouncementPacer::Heard(std::string text, Milliseconds now) {
    m_waiting.reset();
    m_told = std::move(text);
    m_toldAt = now;
    m_quietUntil = now + (m_bWaitForSpeech ? std::max(m_interval, SpeakingTime(m_told)) : m_interval);
}

std::optional<std::string> CAnnouncementPacer::Take(Milliseconds now) {
    if (!m_waiting || (m_toldAt && now < m_quietUntil)) return std::nullopt;
    std::string text = std::move(*m_waiting);
    Heard(text, now);
    return text;
}

std::optional<Milliseconds> CAnnouncementPacer::NextDue() const {
    if (!m_waiting) return std::nullopt;
    return m_toldAt ? m_quietUntil : Milliseconds{0};
}

void CSpeechQueue::Add(const std::string& text, const std::string& kind, When when) {
    if (text.empty()) return;
    if (when == When::AtOnce) {
        m_atOnce = text;
        return;
    }
    const auto same = std::ranges::find_if(m_waiting, [&](const Waiting& waiting) {
        return kind.empty() ? waiting.text == text : waiting.kind == kind;
    });
    if (same == m_waiting.end())
        m_waiting.push_back({kind, text});
    else
        same->text = text;
}

std::optional<std::string> CSpeechQueue::Take(Milliseconds now) {
    std::string text;
    if (m_atOnce) {
        text = std::move(*m_atOnce);
        m_atOnce.reset();
    } else {
        if (m_waiting.empty() || now < m_quietUntil) return std::nullopt;
        for (const Waiting& waiting : m_waiting) text += text.empty() ? waiting.text : ' ' + waiting.text;
        m_waiting.clear();
    }
    m_quietUntil = now + SpeakingTime(text);
    return text;
}

std::optional<Milliseconds> CSpeechQueue::NextDue() const {
    if (m_atOnce) return Milliseconds{0};
    if (m_waiting.empty()) return std::nullopt;
    return m_quietUntil;
}

}  // namespace pacing
