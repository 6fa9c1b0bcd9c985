// Speed of the hex view at the programmer page's size (765 x 533 pixels, four address digits, sixteen bytes
// a row, ASCII shown), offscreen:
//  1. a full paint (the repaint alone) after an invalidation, with a 65,535-byte buffer scrolled to its middle and a 256-byte
//     one, a selection in view: the cost must not grow with the buffer;
//  2. a key press (a caret move, then a typed digit) until its repaint is done, p50 and p99;
//  3. the paints of one idle second with the focus: the caret's blinks and nothing else;
//  4. a search through a 65,536-byte image that finds nothing, so it reads every byte, either way round:
//     a 4-byte pattern in varied bytes, and the hardest case, 15 bytes of 0xFF and a 0xFE in a blank image.
//
//   hexedit-bench [runs]

// Project
#include "hexedit/hex_search.h"
#include "hexedit/ui/hex_edit_widget.h"

// Qt
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTimer>

// Standard
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <vector>

namespace {

constexpr int VIEW_WIDTH = 765;
constexpr int VIEW_HEIGHT = 533;

// Counts the paints of a widget and the area they cover.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;
    int smallPaints = 0;  // no larger than a caret block

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            const QRect area = static_cast<QPaintEvent*>(event)->region().boundingRect();
            if (area.width() <= 16 && area.height() <= 24) ++smallPaints;
        }
        return false;
    }
};

// Microseconds taken by the runs of one operation.
class CSamples {
public:
    void Time(const std::function<void()>& run) {
        QElapsedTimer clock;
        clock.start();
        run();
        m_micros.push_back(static_cast<double>(clock.nsecsElapsed()) / 1000.0);
    }

    [[nodiscard]] double Percentile(std::size_t percent) {
        std::sort(m_micros.begin(), m_micros.end());
        return m_micros[std::min(m_micros.size() - 1, m_micros.size() * percent / 100)];
    }

private:
    std::vector<double> m_micros;
};

void Wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void Press(QWidget* view, Qt::Key key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(view, &release);
}

// Loads `length` bytes equal to their offsets and puts a selection in the middle, in view.
void LoadWithSelection(hexedit::CHexEditWidget& view, std::uint32_t length) {
    std::vector<std::uint8_t> bytes(length);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    view.SetData(bytes.data(), length, true);
    view.SetSelection(length / 2, length / 2 + 20, true, true);
}

// A full paint: a selection change invalidates the whole view, and the repaint (timed alone) draws it all.
void FullPaint(hexedit::CHexEditWidget& view, int run, CSamples& samples) {
    const std::uint32_t middle = view.State().Length() / 2;
    view.SetSelection(middle, middle + static_cast<std::uint32_t>(run % 2) * 20, false, true);
    samples.Time([&] { view.viewport()->repaint(); });
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;

    QWidget window;
    window.resize(VIEW_WIDTH + 20, VIEW_HEIGHT + 20);
    auto* view = new hexedit::CHexEditWidget(&window);
    view->setGeometry(10, 10, VIEW_WIDTH, VIEW_HEIGHT);
    view->SetAddressDigits(4, false);
    view->SetShowAddress(true, false);
    view->SetShowAscii(true, false);
    view->SetBytesPerRow(16, false, false);
    window.show();
    window.activateWindow();
    view->setFocus();
    Wait(50);
    std::printf("view %d x %d, client %d x %d, cell %d x %d\n", view->width(), view->height(),
                view->viewport()->width(), view->viewport()->height(), view->State().Layout().charWidth,
                view->State().Layout().charHeight);

    // A second view of the same size, in a window of its own, with the small buffer; the two are timed in
    // turns, so that the load of a shared machine weighs on both alike.
    QWidget smallWindow;
    smallWindow.resize(window.size());
    auto* smallView = new hexedit::CHexEditWidget(&smallWindow);
    smallView->setGeometry(10, 10, VIEW_WIDTH, VIEW_HEIGHT);
    smallView->SetAddressDigits(4, false);
    smallView->SetShowAddress(true, false);
    smallView->SetShowAscii(true, false);
    smallView->SetBytesPerRow(16, false, false);
    // Shown without taking the focus from the first view, whose caret the idle second watches.
    smallWindow.setAttribute(Qt::WA_ShowWithoutActivating);
    smallWindow.show();
    LoadWithSelection(*view, 65535);
    LoadWithSelection(*smallView, 256);
    Wait(50);
    CSamples large;
    CSamples small;
    for (int run = 0; run < runs; ++run) {
        FullPaint(*view, run, large);
        FullPaint(*smallView, run, small);
    }
    const double largeMedian = large.Percentile(50);
    const double smallMedian = small.Percentile(50);
    std::printf("full paint, 65535 bytes (25 rows drawn)        median %7.1f us   p99 %7.1f us   (%d runs)\n",
                largeMedian, large.Percentile(99), runs);
    std::printf("full paint,   256 bytes (16 rows drawn)        median %7.1f us   p99 %7.1f us   (%d runs)\n",
                smallMedian, small.Percentile(99), runs);
    std::printf("64K / 256 full paint                           %.2f\n", largeMedian / smallMedian);
    smallWindow.hide();
    // Hiding a window can leave none active: the first view takes the focus back before the key presses.
    window.activateWindow();
    view->setFocus();
    for (int wait = 0; wait < 100 && !view->hasFocus(); ++wait) Wait(10);

    CPaintCounter counter(view->viewport());
    // Key press to repaint done: the event, then the queued paint that it asked for.
    const auto keyToPaint = [&](const char* what, Qt::Key key, const QString& text) {
        CSamples samples;
        for (int i = 0; i < runs; ++i) {
            samples.Time([&] {
                const int before = counter.paints;
                Press(view, key, text);
                while (counter.paints == before) QApplication::processEvents();
            });
        }
        std::printf("%-46s p50 %7.1f us   p99 %7.1f us   (%d runs)\n", what, samples.Percentile(50),
                    samples.Percentile(99), runs);
    };
    std::vector<std::uint8_t> bytes(65535);
    view->SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()), true);
    QApplication::processEvents();
    keyToPaint("key to repaint: caret move (Right), 64K", Qt::Key_Right, {});
    keyToPaint("key to repaint: typed digit (5), 64K", Qt::Key_5, QStringLiteral("5"));

    Wait(100);
    counter.paints = 0;
    counter.smallPaints = 0;
    Wait(1000);
    std::printf("idle second, %s: %d paints, %d of them caret blinks (flash time %d ms)\n",
                view->hasFocus() ? "focused" : "NOT focused", counter.paints, counter.smallPaints,
                QApplication::cursorFlashTime());

    // From the middle, so that the search also goes round the end.
    const auto search = [&](const char* what, const std::vector<std::uint8_t>& image,
                            const std::vector<std::uint8_t>& pattern, hexedit::EDirection direction) {
        CSamples samples;
        bool found = false;
        for (int i = 0; i < runs; ++i) {
            samples.Time([&] {
                found = hexedit::FindPattern(image, pattern, static_cast<std::uint32_t>(image.size() / 2), direction)
                            .has_value();
            });
        }
        std::printf("%-46s p50 %7.1f us   p99 %7.1f us   (%d runs)%s\n", what, samples.Percentile(50),
                    samples.Percentile(99), runs, found ? "  FOUND, not a full search" : "");
    };
    std::vector<std::uint8_t> varied(65536);
    for (std::size_t i = 0; i < varied.size(); ++i) varied[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    const std::vector<std::uint8_t> absent{0x12, 0x34, 0x56, 0x78};
    std::vector<std::uint8_t> blank(65536, 0xFF);
    std::vector<std::uint8_t> almost(16, 0xFF);
    almost.back() = 0xFE;
    search("search 64K, 4 bytes, none there, forward", varied, absent, hexedit::EDirection::Forward);
    search("search 64K, 4 bytes, none there, backward", varied, absent, hexedit::EDirection::Backward);
    search("search 64K, FF x15 FE in blank, forward", blank, almost, hexedit::EDirection::Forward);
    search("search 64K, FF x15 FE in blank, backward", blank, almost, hexedit::EDirection::Backward);
    return 0;
}
