#include "common/ui/spoken_notice.h"

// Project
#include "common/ui/announce.h"

// Qt
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

// Standard
#include <algorithm>
#include <chrono>

namespace dialogs {

namespace {

class CNoticeAccessible : public QAccessibleWidget {
public:
    explicit CNoticeAccessible(CSpokenNotice* notice) : QAccessibleWidget(notice, QAccessible::Notification) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return static_cast<const CSpokenNotice*>(object())->Text();
        return QAccessibleWidget::text(kind);
    }
};

// Where a window's notice sits: a status bar that is a window of its own and is never shown, so that it is no
// part of the window's tree and a screen reader finds no dialog around the notice.
class CVoice : public QWidget {
    Q_OBJECT
public:
    explicit CVoice(QWidget* window) : QWidget(window, Qt::Tool) {
        setObjectName(QStringLiteral("voice"));
        new CSpokenNotice(this);
    }
};

class CVoiceAccessible : public QAccessibleWidget {
public:
    explicit CVoiceAccessible(CVoice* voice) : QAccessibleWidget(voice, QAccessible::StatusBar) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? QStringLiteral("Notices") : QAccessibleWidget::text(kind);
    }
    [[nodiscard]] QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
};

QAccessibleInterface* SpokenNoticeFactory(const QString& className, QObject* object) {
    if (!object) return nullptr;
    if (className == QLatin1String(CSpokenNotice::staticMetaObject.className()))
        return new CNoticeAccessible(static_cast<CSpokenNotice*>(object));
    if (className == QLatin1String(CVoice::staticMetaObject.className()))
        return new CVoiceAccessible(static_cast<CVoice*>(object));
    return nullptr;
}

void InstallInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(&SpokenNoticeFactory);
        return true;
    }();
    (void)installed;
}

pacing::Milliseconds Now() {
    return std::chrono::duration_cast<pacing::Milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

CSpokenNotice::CSpokenNotice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("spokenNotice"));
    // Heard, not seen: what it says is on the screen already.
    hide();
    m_due.setSingleShot(true);
    connect(&m_due, &QTimer::timeout, this, &CSpokenNotice::SayDue);
}

void CSpokenNotice::Say(const QString& text, const std::string& kind, pacing::CSpeechQueue::When when) {
    m_queue.Add(text.toStdString(), kind, when);
    // Looked at again once the handler has returned: what is told at once is said then, the rest when due.
    m_due.start(0);
}

void CSpokenNotice::SayDue() {
    const pacing::Milliseconds now = Now();
    if (const auto text = m_queue.Take(now)) {
        m_text = QString::fromStdString(*text);
        if (Announcing()) {
            // The new name first, so that no reader keeps the one it read before; then shown, which is what
            // a screen reader says.
            QAccessibleEvent named(this, QAccessible::NameChanged);
            Announce(named);
            QAccessibleEvent shown(this, QAccessible::ObjectShow);
            Announce(shown);
        }
    }
    if (const auto due = m_queue.NextDue()) m_due.start(std::max(pacing::Milliseconds{0}, *due - now));
}

void Tell(QWidget* from, const QString& text, const std::string& kind, pacing::CSpeechQueue::When when) {
    if (text.isEmpty()) return;
    InstallInterfaces();
    QWidget* window = from->window();
    auto* voice = window->findChild<CVoice*>(QString(), Qt::FindDirectChildrenOnly);
    if (!voice) voice = new CVoice(window);
    voice->findChild<CSpokenNotice*>()->Say(text, kind, when);
}

CPacedTelling::CPacedTelling(QWidget* from, std::string kind, pacing::Milliseconds interval, bool waitForSpeech,
                             pacing::CSpeechQueue::When when)
    : QObject(from), m_from(from), m_kind(std::move(kind)), m_pacer(interval, waitForSpeech), m_when(when) {
    m_due.setSingleShot(true);
    connect(&m_due, &QTimer::timeout, this, &CPacedTelling::TellDue);
}

void CPacedTelling::Offer(const QString& text) {
    m_pacer.Offer(text.toStdString());
    TellDue();
}

void CPacedTelling::Heard(const QString& text) { m_pacer.Heard(text.toStdString(), Now()); }

void CPacedTelling::TellDue() {
    const pacing::Milliseconds now = Now();
    if (auto text = m_pacer.Take(now)) Tell(m_from, QString::fromStdString(*text), m_kind, m_when);
    if (const auto due = m_pacer.NextDue())
        m_due.start(std::max(pacing::Milliseconds{0}, *due - now));
    else
        m_due.stop();
}

}  // namespace dialogs

#include "spoken_notice.moc"
