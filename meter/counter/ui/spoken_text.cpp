#include "counter/ui/spoken_text.h"

// Qt
#include <QPainter>
#include <QPen>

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

void PaintFocusFrame(QWidget& widget, QPainter& painter, const QColor& colour) {
    // An outline only: the style's focus mark washes over the whole widget, and so over what it speaks for.
    painter.setPen(QPen(colour, FOCUS_FRAME_WIDTH));
    painter.setBrush(Qt::NoBrush);
    const int inset = FOCUS_FRAME_WIDTH / 2;
    painter.drawRect(widget.rect().adjusted(inset, inset, -inset, -inset));
}

void CSpokenText::paintEvent(QPaintEvent* /*event*/) {
    if (!hasFocus()) return;
    QPainter painter(this);
    PaintFocusFrame(*this, painter, palette().color(QPalette::Highlight));
}

}  // namespace counter
