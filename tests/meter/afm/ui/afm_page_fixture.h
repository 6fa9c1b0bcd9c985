#pragma once

// What the AFM page's widget tests share: a settings file in a fresh folder, sample blocks, a look at the
// plot's pixels, answering the modal windows that the page opens, and counting events.

// Project
#include "afm/plot_frame.h"
#include "afm/ui/afm_dlg.h"
#include "afm/ui/response_picture.h"
#include "afm/ui/response_plot.h"
#include "common/atomic_file.h"
#include "protocol/protocol.h"
#include "session/sweep_model.h"
#include "settings/profile.h"
#include "support/settings_file.h"

// Qt
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QList>
#include <QTimer>

// Standard
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace afmtest {

// The worked example of the sweep settings: a 180 MHz system clock, a sweep from 703125 Hz to 708607 Hz.
inline constexpr const char* WORKED_EXAMPLE =
    "[Afm]\nGenerator=30000000\nRFCLK=1\nAfmFreq1=1\nAfmFreq2=0\nAfmFreq3=0\nAfmFreq4=0\n"
    "FreqDev1=0\nFreqDev2=1\nFreqDev3=0\n";

// The plot is 512 x 256 dialog units.
inline constexpr int PLOT_WIDTH = 768;
inline constexpr int PLOT_HEIGHT = 416;

using testsupport::SettingsFile;

using Block = std::array<std::uint8_t, protocol::SWEEP_REPLY_BYTES>;

// A sweep block of one level at every point, low byte first.
inline Block FlatBlock(std::uint16_t level) {
    Block block{};
    for (std::size_t i = 0; i < block.size(); i += 2) {
        block[i] = static_cast<std::uint8_t>(level);
        block[i + 1] = static_cast<std::uint8_t>(level >> 8);
    }
    return block;
}

inline const afm::CResponsePicture& Picture(const afm::CAfmDlg& page) { return page.Plot().Picture(); }
inline QImage PlotImage(const afm::CAfmDlg& page) { return Picture(page).Image(); }
inline afm::CResponsePlot* PlotWidget(const afm::CAfmDlg& page) { return page.findChild<afm::CResponsePlot*>("1006"); }

inline bool IsPlain(QRgb pixel) {
    return pixel == afm::PLOT_BACKGROUND || pixel == afm::PLOT_GRID || pixel == afm::PLOT_CURVE;
}
inline QRgb Inverted(QRgb pixel) { return pixel ^ 0x00FFFFFFu; }

// The columns of the plot that are inverted all the way down (white, blue or magenta), and those that are
// neither wholly inverted nor wholly plain (black, yellow or green): a half-erased marker.
struct ColumnCensus {
    QList<int> inverted;
    QList<int> mixed;
};

inline ColumnCensus TakeCensus(const QImage& image) {
    ColumnCensus census;
    for (int x = 0; x < image.width(); ++x) {
        int plain = 0;
        int inverted = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            if (IsPlain(pixel)) ++plain;
            else if (IsPlain(Inverted(pixel))) ++inverted;
        }
        if (inverted == image.height()) census.inverted.append(x);
        else if (plain != image.height()) census.mixed.append(x);
    }
    return census;
}

// Device column of the marker line at `point`.
inline int MarkerColumn(const afm::CAfmDlg& page, std::uint16_t point) { return Picture(page).Frame().DeviceX(point); }

// Runs `action` once on the next modal window that shows (a dialog, a message box), from within that
// window's own event loop.
inline void OnNextModal(std::function<void(QWidget*)> action) {
    class CModalWatch : public QObject {
    public:
        explicit CModalWatch(std::function<void(QWidget*)> action) : m_action(std::move(action)) {
            qApp->installEventFilter(this);
        }
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* window = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Show && window && window->isWindow() && window->isModal()) {
                qApp->removeEventFilter(this);
                QTimer::singleShot(0, window, [window, action = m_action] { action(window); });
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void(QWidget*)> m_action;
    };
    new CModalWatch(std::move(action));
}

// Counts the events of one type that reach the objects it watches.
class EventCounter : public QObject {
public:
    explicit EventCounter(QEvent::Type type) : m_type(type) {}
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type) ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

}  // namespace afmtest
