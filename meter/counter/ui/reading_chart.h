#pragma once

// The strip chart in the FREQ page's black area: the latest readings of the run as a line, scaled to
// their own range, and the run's statistics beside it, in the page's yellow and blue on black.
//
// It paints only when told that the run changed (a reading arrived, or a change of gate or input started
// a new run), at once, or, when it painted less than a pacing interval ago, once at the interval's end; a
// paint reads the run and changes nothing. With the 10 ms gate readings come some ninety a second, and a
// paint for each would slow the counter's cycle, whose next exchange waits in the same event loop.

// Project
#include "counter/reading_series.h"

// Qt
#include <QTimer>
#include <QWidget>

namespace counter {

class CReadingChart : public QWidget {
    Q_OBJECT
public:
    CReadingChart(const CReadingSeries& series, QWidget* parent);

    // The run has changed: paint it.
    void Refresh();
    // What an empty chart says.
    void SetEmptyText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CReadingSeries& m_series;
    QString m_emptyText = QStringLiteral("Waiting for readings");
    // Runs for one interval after each paint that a change asked for.
    QTimer m_pacer;
    // A change came while the pacer ran.
    bool m_changePending = false;
};

}  // namespace counter
