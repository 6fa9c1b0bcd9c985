#pragma once

// The analysis window's plot: the live sweep (or its average or hold) and the reference, each at its own
// frequencies, or the difference between them, over a grid with labelled axes. It draws what it was last
// given when Qt paints it; the window gives it new curves at most once a frame.
//
// A screen reader meets it as a chart named by its owner and described by the summary its owner gives.

// Project
#include "afm/analysis_view.h"

// Qt
#include <QImage>
#include <QWidget>

// Standard
#include <functional>

namespace afm {

// The curves' colours, apart enough for the common kinds of colour blindness.
inline constexpr QRgb ANALYSIS_LIVE = 0xff1f5fbf;
inline constexpr QRgb ANALYSIS_REFERENCE = 0xffe06000;
inline constexpr QRgb ANALYSIS_DIFFERENCE = 0xff1a8a3a;

class CAnalysisPlot : public QWidget {
    Q_OBJECT
public:
    explicit CAnalysisPlot(QWidget* parent);

    void SetCurves(AnalysisCurves curves);
    [[nodiscard]] const AnalysisCurves& Curves() const { return m_curves; }
    // The mapping of the curves onto the widget as it is painted now.
    [[nodiscard]] CAnalysisFrame Frame() const;
    // The plot as painted, for saving as PNG.
    [[nodiscard]] QImage Image();

    using Describe = std::function<QString()>;
    void SetDescribe(Describe describe) { m_describe = std::move(describe); }
    [[nodiscard]] QString Summary() const { return m_describe ? m_describe() : QString(); }

    [[nodiscard]] QSize sizeHint() const override { return {720, 460}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {320, 220}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnalysisCurves m_curves;
    AxisRange m_hzRange;
    AxisRange m_levelRange;
    Describe m_describe;
};

}  // namespace afm
