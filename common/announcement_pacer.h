#pragma once

// When a screen reader is to say a text that keeps changing (a reading, a marker moved by key), so that a
// listener hears each one out. A screen reader cuts off what it is saying for the next thing it is told: a
// reading told every 100 ms would be heard as the first syllable of each. So a text is told at once when the
// one before has had its time, else the newest waits until then, and the ones between are never told. A text
// the listener heard last is not told again, and nothing waits while nothing changes: an idle window says
// nothing.

// Standard
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pacing {

using Milliseconds = std::chrono::milliseconds;

// About how long a screen reader takes to say `text` at its usual rate: a digit is read as a word of its own
// or part of a long number ("nine hundred ninety-nine thousand"), the rest as letters of words.
[[nodiscard]] Milliseconds SpeakingTime(const std::string& text);

// What a listener needs to hear of a notice of several lines that became `now`: the lines that `before` did
// not have, in their order, each ended as a sentence. A notice that keeps a standing line (a setting that is
// missing) while its first line changes would otherwise repeat the standing one at every change.
[[nodiscard]] std::string NewLines(const std::string& before, const std::string& now);

class CAnnouncementPacer {
public:
    // At most one text every `interval`; with `waitForSpeech`, none before the last one has been said whole.
    explicit CAnnouncementPacer(Milliseconds interval, bool waitForSpeech = false);

    // `text` is what is shown now. Times are of any steady clock, as durations since its start.
    void Offer(std::string text);
    // The listener heard `text` at `now` by other means (the screen reader said it as the focus came):
    // telling it again would only repeat it.
    void Heard(std::string text, Milliseconds now);
    // The text to tell now, if one is due; it then counts as told.
    [[nodiscard]] std::optional<std::string> Take(Milliseconds now);
    // When the text that waits falls due; none while nothing waits.
    [[nodiscard]] std::optional<Milliseconds> NextDue() const;

private:
    Milliseconds m_interval;
    bool m_bWaitForSpeech;
    std::string m_told;
    std::optional<Milliseconds> m_toldAt;
    Milliseconds m_quietUntil{0};
    std::optional<std::string> m_waiting;
};

// What one voice says, so that nothing it is told is cut off by the next thing: a text told while the one
// before is still being said waits, with any others told meanwhile, until that one is through; they are then
// said together, each once, in the order told. A text of a `kind` (a reading) replaces the one of its kind
// that still waits: only the newest reading is worth hearing. A text that answers a key the user pressed is
// said at once: the screen reader has cut off whatever it said for the key already.
class CSpeechQueue {
public:
    enum class When { AfterTheRest, AtOnce };

    void Add(const std::string& text, const std::string& kind = {}, When when = When::AfterTheRest);
    // What to say now, if anything waits and the voice is through with what it said last.
    [[nodiscard]] std::optional<std::string> Take(Milliseconds now);
    [[nodiscard]] std::optional<Milliseconds> NextDue() const;

private:
    struct Waiting {
        std::string kind;
        std::string text;
    };
    std::vector<Waiting> m_waiting;
    std::optional<std::string> m_atOnce;
    Milliseconds m_quietUntil{0};
};

}  // namespace pacing
