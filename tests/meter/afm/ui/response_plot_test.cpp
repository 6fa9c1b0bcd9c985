// The response plot as the AFM page draws it: the picture's pixels after each step, the marker under the
// mouse, and what a paint draws again.

// Project
#include "afm/plot_frame.h"
#include "afm/sweep_data.h"
#include "afm/ui/afm_dlg.h"
#include "afm/ui/response_picture.h"
#include "afm/ui/response_plot.h"
#include "meter/afm/ui/afm_page_fixture.h"

// Qt
#include <QSignalSpy>
#include <QSlider>
#include <QElapsedTimer>
#include <QtTest>

// Standard
#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

using afmtest::FlatBlock;
using afmtest::MarkerColumn;
using afmtest::PLOT_HEIGHT;
using afmtest::PLOT_WIDTH;
using afmtest::PlotImage;
using afmtest::PlotWidget;
using afmtest::TakeCensus;

// A marker away from the grid's columns, so that its column is told apart from theirs.
constexpr std::uint16_t OFF_GRID_MARKER = 300;

// The picture of the grid alone, from its definition: 19 dotted columns at 512 k / 19 and 9 dotted rows at
// yRange k / 9 in the visible area, the rows drawn over the columns, dots starting where each line starts
// (the top for a column, the right edge for a row), gaps black, all else black.
QImage GridPicture(int yRange) {
    QImage image(PLOT_WIDTH, PLOT_HEIGHT, QImage::Format_RGB32);
    image.fill(afm::PLOT_BACKGROUND);
    const auto dot = [](int distance) { return (distance / afm::GRID_DOT_PIXELS) % 2 == 0; };
    for (int k = 0; k < 19; ++k) {
        const int x = 512 * k / 19 * PLOT_WIDTH / 512;
        for (int y = 0; y < PLOT_HEIGHT; ++y) image.setPixel(x, y, dot(y) ? afm::PLOT_GRID : afm::PLOT_BACKGROUND);
    }
    for (int k = 1; k < 10; ++k) {
        const int y = PLOT_HEIGHT - static_cast<int>(static_cast<long long>(yRange) * k / 9 * PLOT_HEIGHT / yRange);
        for (int x = 0; x < PLOT_WIDTH; ++x)
            image.setPixel(x, y, dot(PLOT_WIDTH - x) ? afm::PLOT_GRID : afm::PLOT_BACKGROUND);
    }
    return image;
}

// The first pixel where two pictures differ, for the failure message.
QString FirstDifference(const QImage& shown, const QImage& expected) {
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != expected.pixel(x, y))
                return QString("(%1, %2): %3 instead of %4")
                    .arg(x).arg(y).arg(shown.pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16);
        }
    }
    return {};
}

// The rows that hold curve pixels, counting the marker's magenta as curve.
QList<int> CurveRows(const QImage& image) {
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == afm::PLOT_CURVE || afmtest::Inverted(pixel) == afm::PLOT_CURVE) {
                rows.append(y);
                break;
            }
        }
    }
    return rows;
}

class ResponsePlotTest : public QObject {
    Q_OBJECT

    afmtest::SettingsFile m_file;

    settings::CProfile Profile(const std::string& more = "") {
        return m_file.Profile(std::string(afmtest::WORKED_EXAMPLE) + "Marker=" + std::to_string(OFF_GRID_MARKER) +
                              "\n" + more);
    }

private slots:
    // Level 0 lies just below the area, so a block of zeros leaves the grid and the marker alone to see.
    void gridLinesStandAtTheirFractionsAtEveryGain() {
        const afmtest::Block zeros = FlatBlock(0);
        afm::CSweepData data;
        data.StoreBlock(zeros);
        const std::pair<double, int> gains[] = {{1.0, 1024}, {2.0, 512}, {0.3, 3413}, {5.0, 204}, {0.1, 10240}};
        for (const auto& [gain, yRange] : gains) {
            afm::CResponsePicture picture(QSize(PLOT_WIDTH, PLOT_HEIGHT), OFF_GRID_MARKER);
            picture.DrawResponse(data, gain, OFF_GRID_MARKER);
            QCOMPARE(picture.YRange(), yRange);
            QImage expected = GridPicture(yRange);
            const int markerX = OFF_GRID_MARKER * PLOT_WIDTH / 512;
            for (int y = 0; y < PLOT_HEIGHT; ++y)
                expected.setPixel(markerX, y, afmtest::Inverted(expected.pixel(markerX, y)));
            QVERIFY2(picture.Image() == expected, qPrintable(QString("gain %1 at ").arg(gain) +
                                                             FirstDifference(picture.Image(), expected)));
        }
    }

    // A full redraw with the marker at another point than the line on display moves the line there.
    void fullRedrawDrawsTheMarkerWhereItIsNow() {
        afm::CSweepData demo;
        demo.FillDemoCurve();
        afm::CResponsePicture picture(QSize(PLOT_WIDTH, PLOT_HEIGHT), 10);
        for (const std::uint16_t marker : {10, 20, 511, 0, 0}) {
            picture.DrawResponse(demo, 1.0, marker);
            const auto census = TakeCensus(picture.Image());
            QCOMPARE(census.inverted, QList<int>{marker * PLOT_WIDTH / 512});
            QCOMPARE(census.mixed, QList<int>{});
        }
    }

    // At gain 2.0 the upper half of the range is cut flat: every level of 512 or more is drawn at 511.
    void gainTwoCutsTheUpperHalfFlatAlongTheTop() {
        afm::CAfmDlg page(Profile("Gain=2.0\n"), nullptr);
        page.DrawResponse();
        const afm::CResponsePicture& picture = afmtest::Picture(page);
        QCOMPARE(picture.YRange(), 512);
        afm::CSweepData demo;
        demo.FillDemoCurve();
        const QImage image = picture.Image();
        const int topRow = picture.Frame().DeviceY(511);
        int flat = 0;
        for (std::uint16_t point = 0; point < 512; ++point) {
            const std::uint16_t level = demo.PlotSample(point);
            QCOMPARE(picture.ShownCurve()[point], std::min<std::uint16_t>(level, 511));
            if (level < 512 || point == OFF_GRID_MARKER) continue;
            ++flat;
            QCOMPARE(image.pixel(picture.Frame().DeviceX(point), topRow), afm::PLOT_CURVE);
        }
        QVERIFY(flat > 100);
        // Nothing of the curve lies above the flat line, but where the line enters at the left edge: it starts
        // from the first level as it is, 512, on the top edge.
        for (int y = 0; y < topRow; ++y) {
            for (int x = 1; x < PLOT_WIDTH; ++x) QVERIFY(image.pixel(x, y) != afm::PLOT_CURVE);
        }
        QCOMPARE(demo.PlotSample(0), std::uint16_t{512});
        QCOMPARE(image.pixel(0, 0), afm::PLOT_CURVE);
    }

    // A full redraw removes the curve on display by drawing it in black in the frame it was drawn in, also
    // when the gain changes between the two.
    void redrawLeavesOnlyTheNewCurve() {
        const std::pair<int, int> gainPositions[] = {{40, 40}, {40, 30}, {30, 45}, {0, 49}, {49, 0}};
        constexpr std::uint16_t LEVEL = 150;
        for (const auto& [before, after] : gainPositions) {
            afm::CAfmDlg page(Profile(), nullptr);
            auto* gain = page.findChild<QSlider*>("1043");
            gain->setValue(before);
            page.DrawResponse();
            const afmtest::Block block = FlatBlock(LEVEL);
            page.Model().StoreBlock(block);
            gain->setValue(after);
            page.DrawResponse();
            const int row = afmtest::Picture(page).Frame().DeviceY(LEVEL);
            QCOMPARE(CurveRows(PlotImage(page)), QList<int>{row});
            const QImage image = PlotImage(page);
            for (int x = 0; x < PLOT_WIDTH; x += 3) {
                if (x != MarkerColumn(page, OFF_GRID_MARKER)) QCOMPARE(image.pixel(x, row), afm::PLOT_CURVE);
            }
        }
    }

    // Only a sweep reply's length is a block; the page keeps the last one otherwise.
    void blockOfAnotherLengthIsDropped() {
        afm::CAfmDlg page(Profile(), nullptr);
        const afmtest::Block block = FlatBlock(200);
        page.Model().StoreBlock(std::span<const std::uint8_t>(block).first(block.size() - 1));
        page.DrawResponse();
        QVERIFY(CurveRows(PlotImage(page)).size() > 100);
        page.Model().StoreBlock(block);
        page.DrawResponse();
        QCOMPARE(CurveRows(PlotImage(page)), QList<int>{afmtest::Picture(page).Frame().DeviceY(200)});
    }

    void pressOnTheEdgeColumnsPutsTheMarkerAtTheEnds() {
        const std::pair<int, std::uint16_t> presses[] = {
            {0, 0}, {PLOT_WIDTH - 1, 511}, {PLOT_WIDTH / 2, 256}, {1, 0}, {2, 1},
        };
        afm::CAfmDlg page(Profile(), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (const auto& [x, marker] : presses) {
            QTest::mousePress(PlotWidget(page), Qt::LeftButton, {}, QPoint(x, 100));
            QTest::mouseRelease(PlotWidget(page), Qt::LeftButton, {}, QPoint(x, 100));
            QCOMPARE(page.Settings().marker, marker);
            QCOMPARE(TakeCensus(PlotImage(page)).inverted, QList<int>{MarkerColumn(page, marker)});
        }
        // The second press of a quick double click arrives as a double click; it places the marker all the same.
        QTest::mouseDClick(PlotWidget(page), Qt::LeftButton, {}, QPoint(PLOT_WIDTH - 1, 100));
        QCOMPARE(page.Settings().marker, std::uint16_t{511});
    }

    // The marker follows the pointer inside the plot, stays where it was while the pointer is outside, and
    // the drag ends at the release wherever it happens.
    void dragFollowsInsideOnlyAndEndsAtTheRelease() {
        afm::CAfmDlg page(Profile(), nullptr);
        page.show();
        afm::CResponsePlot* plot = PlotWidget(page);
        const auto markerFor = [](int x) { return static_cast<std::uint16_t>(x * 512 / PLOT_WIDTH); };
        QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(90, 50));
        QCOMPARE(page.Settings().marker, markerFor(90));
        QCOMPARE(plot->cursor().shape(), Qt::CrossCursor);
        const std::pair<QPoint, std::uint16_t> moves[] = {
            {QPoint(450, 10), markerFor(450)},   {QPoint(PLOT_WIDTH, 10), markerFor(450)},
            {QPoint(-1, 200), markerFor(450)},   {QPoint(300, -1), markerFor(450)},
            {QPoint(300, PLOT_HEIGHT), markerFor(450)}, {QPoint(120, 400), markerFor(120)},
        };
        for (const auto& [point, marker] : moves) {
            QTest::mouseMove(plot, point);
            QCOMPARE(page.Settings().marker, marker);
        }
        QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(PLOT_WIDTH + 40, 10));
        QVERIFY(!plot->testAttribute(Qt::WA_SetCursor));
        QTest::mouseMove(plot, QPoint(600, 10));
        QCOMPARE(page.Settings().marker, markerFor(120));
        QCOMPARE(TakeCensus(PlotImage(page)).inverted, QList<int>{MarkerColumn(page, markerFor(120))});
        // While another button holds the pointer, a left press outside the plot still comes to the plot; it
        // starts no drag.
        QTest::mousePress(plot, Qt::RightButton, {}, QPoint(200, 10));
        QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(-20, 10));
        QTest::mouseMove(plot, QPoint(600, 10));
        QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(600, 10));
        QTest::mouseRelease(plot, Qt::RightButton, {}, QPoint(600, 10));
        QCOMPARE(page.Settings().marker, markerFor(120));
        QVERIFY(!plot->testAttribute(Qt::WA_SetCursor));
    }

    // A sweep that arrives while the user drags: the new curve, and the marker once, where it was dragged.
    void blockArrivingMidDragShowsOneMarkerWhereDragged() {
        afm::CAfmDlg page(Profile(), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        afm::CResponsePlot* plot = PlotWidget(page);
        QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(100, 50));
        QTest::mouseMove(plot, QPoint(333, 60));
        const std::uint16_t dragged = page.Settings().marker;
        const afmtest::Block block = FlatBlock(700);
        page.Model().StoreBlock(block);
        page.DrawResponse();
        auto census = TakeCensus(PlotImage(page));
        QCOMPARE(census.inverted, QList<int>{MarkerColumn(page, dragged)});
        QCOMPARE(census.mixed, QList<int>{});
        QCOMPARE(CurveRows(PlotImage(page)), QList<int>{afmtest::Picture(page).Frame().DeviceY(700)});
        QTest::mouseMove(plot, QPoint(500, 60));
        QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(500, 60));
        census = TakeCensus(PlotImage(page));
        QCOMPARE(census.inverted, QList<int>{MarkerColumn(page, page.Settings().marker)});
        QCOMPARE(census.mixed, QList<int>{});
    }

    // A paint that the plot did not ask for stands for an area that was covered and uncovered: it draws the
    // picture of a single full redraw again, with one marker line and without the grid rows that a change of
    // gain left one pixel away from their new place.
    void uncoveredPlotIsDrawnAgainWithOneMarker() {
        const auto lowerTheGain = [](afm::CAfmDlg& page) { page.findChild<QSlider*>("1043")->setValue(47); };
        // The change of gain is shown before the area is covered: an uncovering that Qt merges into a paint
        // still pending for a change is shown as that change.
        const auto lowerTheGainAndShowIt = [lowerTheGain](afm::CAfmDlg& page) {
            afmtest::EventCounter counter(QEvent::Paint);
            PlotWidget(page)->installEventFilter(&counter);
            lowerTheGain(page);
            QTRY_VERIFY(counter.count > 0);
        };
        const std::function<void(afm::CAfmDlg&)> exposes[] = {
            [&](afm::CAfmDlg& page) {
                lowerTheGainAndShowIt(page);
                PlotWidget(page)->repaint();
            },
            [&](afm::CAfmDlg& page) {
                lowerTheGainAndShowIt(page);
                page.hide();
                page.show();
            },
            [&](afm::CAfmDlg& page) {
                page.hide();
                lowerTheGain(page);
                page.show();
            },
        };
        for (const auto& expose : exposes) {
            afm::CAfmDlg page(Profile(), nullptr);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTest::mousePress(PlotWidget(page), Qt::LeftButton, {}, QPoint(200, 50));
            QTest::mouseRelease(PlotWidget(page), Qt::LeftButton, {}, QPoint(200, 50));

            afm::CSweepData demo;
            demo.FillDemoCurve();
            afm::CResponsePicture once(QSize(PLOT_WIDTH, PLOT_HEIGHT), 0);
            once.DrawResponse(demo, 0.3, page.Settings().marker);

            expose(page);
            QTRY_VERIFY2(PlotImage(page) == once.Image(), qPrintable(FirstDifference(PlotImage(page), once.Image())));
            const auto census = TakeCensus(PlotImage(page));
            QCOMPARE(census.inverted, QList<int>{MarkerColumn(page, page.Settings().marker)});
            QCOMPARE(census.mixed, QList<int>{});
        }
    }

    // The plot's own requests to show a changed picture are paints too, but they must not clear and draw
    // everything again.
    void paintAskedForByTheChangeDrawsNothingAgain() {
        afm::CAfmDlg page(Profile(), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        afm::CResponsePlot* plot = PlotWidget(page);
        QTRY_VERIFY(!TakeCensus(PlotImage(page)).inverted.isEmpty());
        QSignalSpy clears(plot, &afm::CResponsePlot::cleared);
        afmtest::EventCounter counter(QEvent::Paint);
        plot->installEventFilter(&counter);
        page.DrawResponse();
        page.MoveMarker(plot->x() + 10);
        QTRY_VERIFY(counter.count > 0);
        // Both changes are shown by the paint that the pacer asks for; let it settle.
        QTest::qWait(50);
        QCOMPARE(clears.count(), 0);
        plot->repaint();
        QCOMPARE(clears.count(), 1);
        // Drawing for that paint asks for no other.
        const int paints = counter.count;
        QTest::qWait(50);
        QCOMPARE(counter.count, paints);
    }

    // Sweeps that come faster than a screen shows pictures are drawn each time but shown about once a frame:
    // a paint per sweep would cost the window thread more than the sweep itself.
    void sweepsInQuickSuccessionAreShownAboutOnceAFrame() {
        afm::CAfmDlg page(Profile(), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(50);
        afmtest::EventCounter paints(QEvent::Paint);
        PlotWidget(page)->installEventFilter(&paints);
        QElapsedTimer clock;
        clock.start();
        int sweeps = 0;
        while (clock.elapsed() < 100) {
            page.DrawResponse();
            ++sweeps;
            QCoreApplication::processEvents();
        }
        const qint64 frames = clock.elapsed() / 16 + 2;
        QVERIFY2(paints.count <= frames,
                 qPrintable(QString("%1 paints for %2 sweeps in %3 ms").arg(paints.count).arg(sweeps).arg(clock.elapsed())));
        QTest::qWait(50);
        QVERIFY(paints.count >= 1);
    }

    // A shown page paints when something changes, not all the time; readouts whose text stays the same are
    // not repainted by a redraw.
    void shownPageDoesNotRepaintItself() {
        afm::CAfmDlg page(Profile(), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(50);
        afmtest::EventCounter everything(QEvent::Paint);
        qApp->installEventFilter(&everything);
        QTest::qWait(200);
        qApp->removeEventFilter(&everything);
        QVERIFY2(everything.count < 20, qPrintable(QString::number(everything.count) + " paints in 200 ms"));

        afmtest::EventCounter readouts(QEvent::Paint);
        for (const char* id : {"1024", "1044"}) page.findChild<QWidget*>(id)->installEventFilter(&readouts);
        afmtest::EventCounter plot(QEvent::Paint);
        PlotWidget(page)->installEventFilter(&plot);
        for (int i = 0; i < 3; ++i) page.DrawResponse();
        QTRY_VERIFY(plot.count > 0);
        QTest::qWait(50);
        QCOMPARE(readouts.count, 0);
        page.MoveMarker(PlotWidget(page)->x() + 400);
        QTRY_VERIFY(readouts.count > 0);
    }
};

}  // namespace

QTEST_MAIN(ResponsePlotTest)
#include "response_plot_test.moc"
