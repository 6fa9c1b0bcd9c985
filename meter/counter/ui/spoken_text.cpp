#include "counter/ui/spoken_text.h"

// Qt
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace counter {

namespace {

AnnouncementHandler announcementHandler = nullptr;

}  // namespace

void SetAnnouncementHandler(AnnouncementHandler handler) { announcementHandler = handler; }

bool Announcing() { return QAccessible::isActive() || announcementHandler; }

void Announce(QAccessibleEvent& event) {
    if (QAccessible::isActive())
        QAccessible::updateAccessibility(&event);
    else if (announcementHandler)
        announcementHandler(&event);
}

void AnnounceNameChange(QObject* object, QString& announced, const std::function<QString()>& text) {
    if (!Announcing()) return;
    QString now = text();
    if (now == announced) return;
    announced = std::move(now);
    QAccessibleEvent event(object, QAccessible::NameChanged);
    Announce(event);
}

CSpokenText::CSpokenText(std::function<QString()> text, const QString& description, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleDescription(description);
}

void CSpokenText::Changed() {
    if (!Announcing() || m_bAnnouncing) return;
    m_bAnnouncing = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bAnnouncing = false;
            AnnounceNameChange(this, m_announced, m_text);
        },
        Qt::QueuedConnection);
}

void CSpokenText::paintEvent(QPaintEvent* /*event*/) {
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

}  // namespace counter
