#pragma once

// The response plot on the AFM page: shows its picture whole. The picture changes only through
// DrawResponse and MoveMarker, which ask for a paint. A paint that the plot did not ask for (its first
// paint after being shown, or one that the window system asks for) stands for an area that was covered:
// the picture is cleared and the owner draws everything again, through `cleared`. Qt merges a paint that
// the window system asks for into one that the plot asked for and is still waiting for; that paint shows
// the picture as it is, which is current, and only clears at the next uncovering the grid rows that a
// change of gain may have left one pixel away.

// Project
#include "afm/sweep_data.h"
#include "afm/ui/response_picture.h"

// Qt
#include <QWidget>

// Standard
#include <cstdint>

namespace afm {

class CResponsePlot : public QWidget {
    Q_OBJECT
public:
    CResponsePlot(std::uint16_t marker, QWidget* parent);

    void DrawResponse(const CSweepData& data, double gain, std::uint16_t marker);
    void MoveMarker(std::uint16_t marker);

    [[nodiscard]] const CResponsePicture& Picture() const { return m_picture; }

signals:
    // The picture was cleared by a paint; the owner calls DrawResponse before the paint shows it.
    void cleared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FitPictureToSize();
    void ShowPicture();

    CResponsePicture m_picture;
    // A paint is pending that this plot asked for to show a change of its picture.
    bool m_showRequested = false;
    // Shown since the last paint: the next paint is the first on a fresh area.
    bool m_shownSincePaint = true;
    bool m_painting = false;
};

}  // namespace afm
