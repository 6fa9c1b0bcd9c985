// The shared pieces of the windows: pictures for the screen's pixel ratio, the picture buttons' focus
// mark, and Shift+F10 for context menus.

#include "common/ui/bitmap_button.h"
#include "common/ui/keyboard_menu_filter.h"
#include "common/ui/picture.h"
#include "support/temp_folder.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <optional>

namespace {

QString Saved(const std::filesystem::path& folder, const char* name, QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = QString::fromStdString((folder / name).string());
    image.save(path);
    return path;
}

// Records the context menu requests it gets.
class CMenuWidget : public QWidget {
public:
    std::optional<QContextMenuEvent::Reason> reason;
    QPoint pos;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        reason = event->reason();
        pos = event->pos();
    }
};

class SharedControlsTest : public QObject {
    Q_OBJECT

    testsupport::TempFolder m_folder;

private slots:
    // The drawing made for the ratio, or the nearest larger one brought down to it; the plain picture where
    // none was drawn larger. The logical size is always the plain picture's.
    void picturesComeDrawnForTheRatio() {
        const QString path = Saved(m_folder.Path(), "LAMP.png", {8, 4}, Qt::red);
        Saved(m_folder.Path(), "LAMP@2x.png", {16, 8}, Qt::green);
        const QString plainOnly = Saved(m_folder.Path(), "PLAIN.png", {8, 4}, Qt::blue);
        const struct {
            QString path;
            qreal ratio;
            QSize pixels;
            QColor colour;
        } cases[] = {
            {path, 1.0, {8, 4}, Qt::red},   {path, 1.25, {10, 5}, Qt::green}, {path, 1.5, {12, 6}, Qt::green},
            {path, 2.0, {16, 8}, Qt::green}, {path, 3.0, {24, 12}, Qt::green}, {plainOnly, 2.0, {8, 4}, Qt::blue},
        };
        for (const auto& c : cases) {
            const QPixmap picture = dialogs::LoadPicture(c.path, c.ratio);
            const QString what = QString("%1 at %2").arg(c.path.section('/', -1)).arg(c.ratio);
            QVERIFY2(picture.size() == c.pixels, qPrintable(what));
            QVERIFY2(picture.deviceIndependentSize().toSize() == QSize(8, 4) || c.path == plainOnly, qPrintable(what));
            QVERIFY2(picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2) == c.colour, qPrintable(what));
        }
    }

    // The focus mark is a closed line that stands out from the picture, on a dark key and on a light one,
    // released and held down.
    void focusMarkShowsOnEveryKey() {
        for (const QColor& colour : {QColor(0x2A, 0x31, 0x3A), QColor(0x52, 0x5C, 0x68), QColor(0xC8, 0xC8, 0xC8)}) {
            const std::string name = "KEY" + colour.name().mid(1).toStdString();
            for (const char* state : {"U", "D"}) Saved(m_folder.Path(), (name + state + ".png").c_str(), {48, 21}, colour);
            QWidget window;
            dialogs::CBitmapButton button(&window);
            button.LoadBitmaps(QString::fromStdString((m_folder / name).string()), false);
            window.show();
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowActive(&window));
            for (const bool down : {false, true}) {
                button.setDown(down);
                button.clearFocus();
                const QImage plain = button.grab().toImage();
                button.setFocus();
                QVERIFY(button.hasFocus());
                const QImage focused = button.grab().toImage();
                // The best ring of the few just inside the edge: how much of it differs clearly from the picture.
                double best = 0;
                for (int inset = 1; inset <= 4; ++inset) {
                    const QRect ring = plain.rect().adjusted(inset, inset, -inset, -inset);
                    int standing = 0, all = 0;
                    for (int x = ring.left(); x <= ring.right(); ++x) {
                        for (const int y : {ring.top(), ring.bottom()}) {
                            ++all;
                            standing += std::abs(qGray(plain.pixel(x, y)) - qGray(focused.pixel(x, y))) >= 100;
                        }
                    }
                    for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
                        for (const int x : {ring.left(), ring.right()}) {
                            ++all;
                            standing += std::abs(qGray(plain.pixel(x, y)) - qGray(focused.pixel(x, y))) >= 100;
                        }
                    }
                    best = std::max(best, double(standing) / all);
                }
                QVERIFY2(best >= 0.95, qPrintable(QString("%1 %2: %3").arg(colour.name()).arg(down).arg(best)));
            }
        }
    }

    // Shift+F10 asks the control with the focus for its context menu, as the Menu key does; other keys with
    // F10 do not.
    void shiftF10AsksTheFocusControlForItsMenu() {
        dialogs::CKeyboardMenuFilter filter;
        qApp->installEventFilter(&filter);
        QWidget window;
        auto* control = new CMenuWidget;
        control->setParent(&window);
        control->setGeometry(10, 20, 60, 30);
        control->setFocusPolicy(Qt::StrongFocus);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        control->setFocus();
        for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
            QTest::keyClick(control, Qt::Key_F10, modifiers);
            QVERIFY(!control->reason);
        }
        QTest::keyClick(control, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(control->reason, std::optional(QContextMenuEvent::Keyboard));
        QCOMPARE(control->pos, control->rect().center());
        qApp->removeEventFilter(&filter);
    }
};

}  // namespace

QTEST_MAIN(SharedControlsTest)
#include "shared_controls_test.moc"
