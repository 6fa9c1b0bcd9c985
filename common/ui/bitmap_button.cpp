#include "common/ui/bitmap_button.h"

#include "common/ui/picture.h"

#include <QPainter>

namespace dialogs {

CBitmapButton::CBitmapButton(QWidget* parent) : QAbstractButton(parent) { setFocusPolicy(Qt::StrongFocus); }

void CBitmapButton::LoadBitmaps(const QString& base, bool hasDisabled) {
    m_released = LoadPicture(base + "U.png");
    m_pressed = LoadPicture(base + "D.png");
    m_disabled = hasDisabled ? LoadPicture(base + "X.png") : QPixmap();
    setAccessibleName(base.section('/', -1));
    setFixedSize(sizeHint());
    update();
}

void CBitmapButton::SetShortcut(const QKeySequence& keys, const QString& what) {
    setShortcut(keys);
    setToolTip(QString("%1 (%2)").arg(what, keys.toString(QKeySequence::NativeText)));
}

QSize CBitmapButton::sizeHint() const { return m_released.deviceIndependentSize().toSize(); }

void CBitmapButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap* picture = &m_released;
    if (!isEnabled() && !m_disabled.isNull())
        picture = &m_disabled;
    else if (isDown())
        picture = &m_pressed;
    painter.drawPixmap(0, 0, *picture);
    if (hasFocus()) {
        // The keys are dark and the disabled ones light, so the focus mark is a light line with a dark one
        // inside it: one of the two stands out on any key.
        painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 1));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
        painter.setPen(QPen(QColor(0x00, 0x00, 0x00), 1));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

}  // namespace dialogs
