#pragma once

// A push button drawn entirely from pictures: one for released, one for pressed and, where given, one
// for disabled. The button takes the size of its released picture.

#include <QAbstractButton>
#include <QKeySequence>
#include <QPixmap>

namespace dialogs {

class CBitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CBitmapButton(QWidget* parent = nullptr);

    // Pictures at `base` + "U.png", "D.png" and, when `hasDisabled`, "X.png".
    void LoadBitmaps(const QString& base, bool hasDisabled);

    // Presses the button on `keys` too, and says so in its tooltip: "`what` (Alt+R)". The caption is part of
    // the picture, so the tooltip is where a keyboard user learns the key.
    void SetShortcut(const QKeySequence& keys, const QString& what);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_released;
    QPixmap m_pressed;
    QPixmap m_disabled;
};

}  // namespace dialogs
