#pragma once

// What a window says to a screen reader of its own accord: the link that came up or went down, a page's
// notice, the outcome of a job, a reading or a marker that changes under the focus.
//
// A screen reader says a change of a control's name only for some roles and only with the new name sent
// along, which Qt's bridge does not do; what it always says is a notification that shows. So each window has
// a voice: a notice whose name becomes each text told, shown to the screen reader (never on the screen: the
// window shows the text already). The notice sits in a status bar of its own, outside the window's tree:
// inside a status bar the screen reader says a notification without its role, and inside a dialog it would
// say the dialog and everything around the notice first.

// Project
#include "common/announcement_pacer.h"

// Qt
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

// Standard
#include <string>

namespace dialogs {

class CSpokenNotice : public QWidget {
    Q_OBJECT
public:
    explicit CSpokenNotice(QWidget* parent);

    // Says `text` once the handler that tells it has returned, with whatever else it tells, and once what
    // it said before has been said: a screen reader cuts off what it says for the next thing it is told, and
    // one change often has several things to tell (the link lost, and so the reading not measured).
    void Say(const QString& text, const std::string& kind = {},
             pacing::CSpeechQueue::When when = pacing::CSpeechQueue::When::AfterTheRest);
    // The last text said.
    [[nodiscard]] const QString& Text() const { return m_text; }

private:
    void SayDue();

    QString m_text;
    pacing::CSpeechQueue m_queue;
    QTimer m_due;
};

// Says `text` through the voice of `from`'s window (as CSpeechQueue::Add).
void Tell(QWidget* from, const QString& text, const std::string& kind = {},
          pacing::CSpeechQueue::When when = pacing::CSpeechQueue::When::AfterTheRest);

// Tells a text that keeps changing at the pace of a CAnnouncementPacer, through `from`'s window, as a text
// of its own kind (only its newest waits); `when` as CSpeechQueue::Add.
class CPacedTelling : public QObject {
    Q_OBJECT
public:
    CPacedTelling(QWidget* from, std::string kind, pacing::Milliseconds interval, bool waitForSpeech,
                  pacing::CSpeechQueue::When when);

    void Offer(const QString& text);
    // The screen reader said `text` by itself (as the focus came to it).
    void Heard(const QString& text);

private:
    void TellDue();

    QWidget* m_from;
    std::string m_kind;
    pacing::CAnnouncementPacer m_pacer;
    pacing::CSpeechQueue::When m_when;
    QTimer m_due;
};

}  // namespace dialogs
