#include "common/ui/bitmap_button.h"

#include <QPainter>

namespace dialogs {

CBitmapButton::CBitmapButton(QWidget* parent) : QAbstractButton(parent) { setFocusPolicy(Qt::StrongFocus); }

void CBitmapButton::LoadBitmaps(const QString& base, bool hasDisabled) {
    m_released = QPixmap(base + "U.png");
    m_pressed = QPixmap(base + "D.png");
    m_disabled = hasDisabled ? QPixmap(base + "X.png") : QPixmap();
    setAccessibleName(base.section('/', -1));
    setFixedSize(m_released.size());
    update();
}

void CBitmapButton::SetShortcut(const QKeySequence& keys, const QString& what) {
    setShortcut(keys);
    setToolTip(QString("%1 (%2)").arg(what, keys.toString(QKeySequence::NativeText)));
}

QSize CBitmapButton::sizeHint() const { return m_released.size(); }

void CBitmapButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap* picture = &m_released;
    if (!isEnabled() && !m_disabled.isNull())
        picture = &m_disabled;
    else if (isDown())
        picture = &m_pressed;
    painter.drawPixmap(0, 0, *picture);
    if (hasFocus()) {
        // A dotted focus mark inside the picture, as keyboard users expect on push buttons.
        QPen pen(Qt::black, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

}  // namespace dialogs
