// The window's repaints paced to one a frame: a lamp that changes colour many times within a frame is
// painted at most once in it, and the colour it ends with is painted when the frame is over.

#include "common/ui/present_pacer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QtTest>

namespace {

// A lamp that counts its paints and remembers the picture it painted last.
class CPaintedLamp : public QLabel {
public:
    using QLabel::QLabel;
    int paints = 0;
    qint64 painted = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        painted = pixmap().cacheKey();
        QLabel::paintEvent(event);
    }
};

QPixmap Lamp(Qt::GlobalColor colour) {
    QPixmap picture(8, 15);
    picture.fill(colour);
    return picture;
}

constexpr int kFrameMs = static_cast<int>(dialogs::FRAME.count());

class PresentPacerTest : public QObject {
    Q_OBJECT

    QPixmap m_green = Lamp(Qt::green);
    QPixmap m_red = Lamp(Qt::red);

    // A shown window with one lamp, paced, quiet for more than a frame.
    void Open(QWidget& window, CPaintedLamp*& lamp) {
        lamp = new CPaintedLamp(&window);
        lamp->setPixmap(m_red);
        new dialogs::CPresentPacer(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(3 * kFrameMs);
        lamp->paints = 0;
    }

private slots:
    void aBurstWithinAFrameIsPaintedOnceThenItsLastColour() {
        QWidget window;
        CPaintedLamp* lamp = nullptr;
        Open(window, lamp);
        constexpr int kChanges = 20;
        QElapsedTimer clock;
        clock.start();
        // Each change followed by a whole turn of the event loop, as when a reply comes after each.
        for (int change = 0; change < kChanges; ++change) {
            lamp->setPixmap(change % 2 == 0 ? m_red : m_green);
            QCoreApplication::processEvents();
        }
        // The last change is green. A slow machine may spread the burst over more frames: one paint each.
        const int frames = 1 + static_cast<int>(clock.elapsed()) / kFrameMs;
        QVERIFY2(lamp->paints <= frames, qPrintable(QStringLiteral("%1 paints in %2 frames").arg(lamp->paints).arg(frames)));
        QTRY_COMPARE_WITH_TIMEOUT(lamp->painted, m_green.cacheKey(), 20 * kFrameMs);
        const int paintsShown = lamp->paints;
        // Nothing more to show: no more paints.
        QTest::qWait(3 * kFrameMs);
        QCOMPARE(lamp->paints, paintsShown);
    }

    void aChangeAfterAQuietFrameIsPaintedAtOnce() {
        QWidget window;
        CPaintedLamp* lamp = nullptr;
        Open(window, lamp);
        lamp->setPixmap(m_green);
        QCoreApplication::processEvents();
        QCOMPARE(lamp->paints, 1);
        QCOMPARE(lamp->painted, m_green.cacheKey());
    }
};

}  // namespace

QTEST_MAIN(PresentPacerTest)
#include "present_pacer_test.moc"
