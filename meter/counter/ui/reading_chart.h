#pragma once

// The strip chart in the FREQ page's black area: the latest readings of the run as a line, scaled to
// their own range, and the run's statistics beside it, in the page's yellow and blue on black.
//
// It paints only when told that the run changed (a reading arrived, or a change of gate or input started
// a new run); a paint reads the run and changes nothing.

// Project
#include "counter/reading_series.h"

// Qt
#include <QWidget>

namespace counter {

class CReadingChart : public QWidget {
    Q_OBJECT
public:
    CReadingChart(const CReadingSeries& series, QWidget* parent);

    // The run has changed: paint it.
    void Refresh() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CReadingSeries& m_series;
};

}  // namespace counter
