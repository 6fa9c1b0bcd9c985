#pragma once

// The response plot on the AFM page: shows its picture whole. The picture changes only through
// DrawResponse and MoveMarker, which ask for a paint. A paint that the plot did not ask for (its first
// paint after being shown, or one that the window system asks for) stands for an area that was covered:
// the picture is cleared and the owner draws everything again, through `cleared`. Qt merges a paint that
// the window system asks for into one that the plot asked for and is still waiting for; that paint shows
// the picture as it is, which is current, and only clears at the next uncovering the grid rows that a
// change of gain may have left one pixel away.
//
// It takes the keyboard focus, for its owner to move the marker by key. A screen reader meets it as a chart
// named by its owner and described by the summary its owner gives, asked for only when a reader asks.

// Project
#include "afm/sweep_data.h"
#include "afm/ui/response_picture.h"

// Qt
#include <QTimer>
#include <QWidget>

// Standard
#include <cstdint>
#include <functional>

namespace afm {

class CResponsePlot : public QWidget {
    Q_OBJECT
public:
    CResponsePlot(std::uint16_t marker, QWidget* parent);

    void DrawResponse(const CSweepData& data, double gain, std::uint16_t marker);
    void MoveMarker(std::uint16_t marker);

    // The picture with every redraw asked for so far.
    [[nodiscard]] const CResponsePicture& Picture() const;

    // What the plot shows, in words.
    using Describe = std::function<QString()>;
    void SetDescribe(Describe describe) { m_describe = std::move(describe); }
    [[nodiscard]] QString Summary() const { return m_describe ? m_describe() : QString(); }
    // Tells a listening screen reader when the summary is not the one it was told last. Without one listening
    // it costs nothing: no summary is made for nobody.
    void AnnounceSummary();

signals:
    // The picture was cleared by a paint; the owner calls DrawResponse before the paint shows it.
    void cleared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FitPictureToSize() const;
    void ShowPicture();
    // Draws the last redraw asked for, if it has not been drawn yet.
    void DrawPending() const;

    // Sweeps can come faster than a screen shows pictures. A redraw is therefore drawn when its picture is
    // about to be shown (or looked at), from the last sweep: erasing by overdrawing takes away what the
    // picture shows, so skipping the redraws that nobody saw leaves the same picture.
    mutable CResponsePicture m_picture;
    mutable bool m_drawPending = false;
    mutable CSweepData m_pendingData;
    mutable double m_pendingGain = 1.0;
    mutable std::uint16_t m_pendingMarker = 0;
    // Paces the paints that show changes: sweeps can come in thousands a second, a screen shows some sixty
    // pictures a second, and a paint costs the window thread more than drawing the picture does.
    QTimer m_showPacer;
    // A change of the picture waits for the pacer to show it.
    bool m_showPending = false;
    // A paint is pending that this plot asked for to show a change of its picture.
    bool m_showRequested = false;
    // Shown since the last paint: the next paint is the first on a fresh area.
    bool m_shownSincePaint = true;
    bool m_painting = false;
    Describe m_describe;
    QString m_announcedSummary;
};

}  // namespace afm
