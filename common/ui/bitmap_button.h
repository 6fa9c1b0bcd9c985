#pragma once

// A push button drawn entirely from pictures: one for released, one for pressed and, where given, one
// for disabled. The button takes the size of its released picture.

#include <QAbstractButton>
#include <QPixmap>

namespace dialogs {

class CBitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CBitmapButton(QWidget* parent = nullptr);

    // Pictures at `base` + "U.png", "D.png" and, when `hasDisabled`, "X.png".
    void LoadBitmaps(const QString& base, bool hasDisabled);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_released;
    QPixmap m_pressed;
    QPixmap m_disabled;
};

}  // namespace dialogs
