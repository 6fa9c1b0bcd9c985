/*
 * Drives the pacer, the line comparison and the speech queue with times passed in as plain values,
 * so no test waits for a real clock. In the pacer's tests the listener feeds the times from
 * NextDue back into Take and logs what comes out with its moment. The queue's tests call Add and
 * Take themselves and reckon the end of a text from SpeakingTime. Times go forward within a test,
 * since each result depends on what was told before.
 */
#include "common/announcement_pacer.h"

// GoogleTest
#include <gtest/gtest.h>

// Standard
#include <ostream>
#include <string>
#include <vector>

namespace {

using pacing::CAnnouncementPacer;
using pacing::Milliseconds;
using namespace std::chrono_literals;

// What a window told, and when, as it follows the pacer: offer, take what is due, and come back when the
// pacer says the next one falls due.
struct Told {
    std::string text;
    Milliseconds at;
    // Comparing both fields makes a right text at a wrong time fail too.
    bool operator==(const Told&) const = default;
};
// GoogleTest finds this through the argument's namespace and prints a failed log readably.
void PrintTo(const Told& told, std::ostream* out) { *out << '"' << told.text << "\" at " << told.at.count() << " ms"; }

class CListener {
public:
    explicit CListener(CAnnouncementPacer& pacer) : m_pacer(pacer) {}

    void Show(const std::string& text, Milliseconds at) {
        // What fell due earlier must be taken before the new offer replaces it: offered first, "4
        // Hz" at 1500 ms would push out the "3 Hz" due at 1000 ms.
        RunUntil(at);
        m_pacer.Offer(text);
        Tell(at);
    }
    void RunUntil(Milliseconds end) {
        // Ends when nothing waits or the next text falls due after the end; one due exactly at the
        // end is still told.
        while (const auto due = m_pacer.NextDue()) {
            if (*due > end) break;
            Tell(*due);
        }
    }
    std::vector<Told> told;

private:
    void Tell(Milliseconds now) {
        if (auto text = m_pacer.Take(now)) told.push_back({*text, now});
    }
    // The test keeps the pacer and may call it directly between shows; it must outlive the
    // listener.
    CAnnouncementPacer& m_pacer;
};

TEST(AnnouncementPacer, TellsTheFirstAtOnceAndTheNewestOfTheRestWhenItsTurnComes) {
    CAnnouncementPacer pacer(1000ms);
    CListener listener(pacer);
    listener.Show("1 Hz", 0ms);
    listener.Show("2 Hz", 100ms);
    listener.Show("3 Hz", 400ms);  // replaces 2 Hz, never said
    listener.Show("4 Hz", 1500ms);
    listener.RunUntil(10s);
    EXPECT_EQ(listener.told, (std::vector<Told>{{"1 Hz", 0ms}, {"3 Hz", 1000ms}, {"4 Hz", 2000ms}}));
}

TEST(AnnouncementPacer, NeverRepeatsWhatWasHeardLastAndWaitsForNothingWhileIdle) {
    CAnnouncementPacer pacer(1000ms);
    CListener listener(pacer);
    listener.Show("1 Hz", 0ms);
    // Back to what was said before the wait was over: the one in between is not told either.
    listener.Show("2 Hz", 100ms);
    listener.Show("1 Hz", 200ms);
    // Offering the text heard last cancels the waiting "2 Hz", so no wake-up is left.
    EXPECT_EQ(pacer.NextDue(), std::nullopt);
    listener.Show("1 Hz", 2000ms);
    // Heard as the focus came: not told again, and the next waits its turn from then.
    pacer.Heard("5 Hz", 3000ms);
    listener.Show("5 Hz", 3100ms);
    listener.Show("6 Hz", 3200ms);
    listener.RunUntil(10s);
    EXPECT_EQ(listener.told, (std::vector<Told>{{"1 Hz", 0ms}, {"6 Hz", 4000ms}}));
    EXPECT_EQ(pacer.NextDue(), std::nullopt);
}

TEST(AnnouncementPacer, AReadingEveryTenMillisecondsIsToldOnceASecond) {
    CAnnouncementPacer pacer(1000ms);
    CListener listener(pacer);
    // Offers run from 0 to 4990 ms. At 1000 ms the waiting "99 Hz" is told before "100 Hz" is
    // offered, and the last reading is told at 5000 ms, which makes six.
    for (int tick = 0; tick < 500; ++tick) listener.Show(std::to_string(tick) + " Hz", tick * 10ms);
    listener.RunUntil(10s);
    ASSERT_EQ(listener.told.size(), 6U);
    for (std::size_t i = 0; i < listener.told.size(); ++i) EXPECT_EQ(listener.told[i].at, i * 1000ms);
    EXPECT_EQ(listener.told.back().text, "499 Hz");  // what the screen shows at the end is heard
}

TEST(AnnouncementPacer, WaitingForSpeechLetsALongTextBeSaidWhole) {
    CAnnouncementPacer pacer(1000ms, true);
    CListener listener(pacer);
    const std::string reading = "999994 Hz";
    const Milliseconds saying = pacing::SpeakingTime(reading);
    // A text shorter than the interval could not show which of the two sets the wait.
    ASSERT_GT(saying, 1000ms);
    listener.Show(reading, 0ms);
    listener.Show("999995 Hz", 100ms);
    listener.RunUntil(10s);
    EXPECT_EQ(listener.told, (std::vector<Told>{{reading, 0ms}, {"999995 Hz", saying}}));
}

TEST(NewLines, TellsTheLinesANoticeGainedAsSentences) {
    const std::string clock = "The generator's clock is not known.";
    const struct {
        const char* before;
        std::string now;
        const char* told;
    } cases[] = {
        {"", "No device\r\n\r\nNo answer on pts/3", "No device. No answer on pts/3."},
        {"Demo curve, not measured.\n", "Demo curve: waiting...\n" + clock, "Demo curve: waiting... The generator's clock is not known."},
        {"Demo curve, not measured.\n", "Demo curve, not measured.\nDemo curve, not measured.", ""},
        {"Not measuring.", "", ""},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(pacing::NewLines(each.before, each.now), each.told) << each.now;
    }
    // The clock line stands in both notices, so it is left out.
    EXPECT_EQ(pacing::NewLines("Demo curve: waiting...\n" + clock, "Measuring.\n" + clock), "Measuring.");
}

TEST(SpeechQueue, WhatIsToldWhileTheVoiceSpeaksWaitsAndIsSaidTogetherOnce) {
    pacing::CSpeechQueue queue;
    const std::string connected = "Connected: SIM 1.0.";
    queue.Add(connected);
    EXPECT_EQ(queue.Take(0ms), connected);
    EXPECT_EQ(queue.NextDue(), std::nullopt);
    queue.Add("Not measuring.");
    queue.Add("Measuring.");
    queue.Add("Not measuring.");
    const Milliseconds through = pacing::SpeakingTime(connected);
    EXPECT_EQ(queue.NextDue(), through);
    EXPECT_EQ(queue.Take(through - 1ms), std::nullopt);
    // The repeated "Not measuring." is said once, in its first place.
    EXPECT_EQ(queue.Take(through), "Not measuring. Measuring.");
    EXPECT_EQ(queue.Take(10s), std::nullopt);
}

TEST(SpeechQueue, OnlyTheNewestReadingWaitsAndAKeysAnswerIsSaidAtOnce) {
    using When = pacing::CSpeechQueue::When;
    pacing::CSpeechQueue queue;
    const std::string notice = "Demo curve, not measured. Press Connect to start.";
    queue.Add(notice);
    ASSERT_EQ(queue.Take(0ms), notice);
    queue.Add("1 Hz", "reading");
    queue.Add("Measuring.");
    queue.Add("2 Hz", "reading");
    queue.Add("Point 1 of 512", "marker", When::AtOnce);
    queue.Add("Point 2 of 512", "marker", When::AtOnce);
    // The newer marker replaces the older and does not wait for the notice to end; the other texts
    // stay queued.
    EXPECT_EQ(queue.Take(1ms), "Point 2 of 512");
    const Milliseconds through = 1ms + pacing::SpeakingTime("Point 2 of 512");
    EXPECT_EQ(queue.Take(through - 1ms), std::nullopt);
    // "2 Hz" took over the place of "1 Hz", ahead of "Measuring.".
    EXPECT_EQ(queue.Take(through), "2 Hz Measuring.");
}

}  // namespace
