#include "counter/ui/spoken_text.h"

// Qt
#include <QPainter>
#include <QPen>

namespace counter {

using dialogs::AnnounceNameChange;
using dialogs::Announcing;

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
            // A label's change of name is not said, even with the focus on it.
            if (m_pTelling && hasFocus()) m_pTelling->Offer(m_text());
        },
        Qt::QueuedConnection);
}

void CSpokenText::SpeakWhileFocused(pacing::Milliseconds interval) {
    if (!m_pTelling)
        m_pTelling = new dialogs::CPacedTelling(this, "reading", interval, true, pacing::CSpeechQueue::When::AfterTheRest);
}

void CSpokenText::focusInEvent(QFocusEvent* event) {
    // The screen reader says the text as the focus comes.
    if (m_pTelling) m_pTelling->Heard(m_text());
    QWidget::focusInEvent(event);
}

void PaintFocusFrame(QWidget& widget, QPainter& painter, const QColor& colour) {
    // An outline only: the style's focus mark washes over the whole widget, and so over what it speaks for.
    painter.setPen(QPen(colour, FOCUS_FRAME_WIDTH));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the outline, so half its width, 1 of 2 pixels, keeps the frame inside
    // the widget.
    const int inset = FOCUS_FRAME_WIDTH / 2;
    painter.drawRect(widget.rect().adjusted(inset, inset, -inset, -inset));
}

void CSpokenText::paintEvent(QPaintEvent* /*event*/) {
    if (!hasFocus()) return;
    QPainter painter(this);
    PaintFocusFrame(*this, painter, palette().color(QPalette::Highlight));
}

}  // namespace counter
