#pragma once

// The strip chart in the FREQ page's black area: the latest readings of the run as a line, scaled to
// their own range, and the run's statistics beside it, in the page's yellow and blue on black.
//
// It paints only when told that the run changed (a reading arrived, or a change of gate or input started
// a new run), at once, or, when it painted less than a pacing interval ago, once at the interval's end; a
// paint reads the run and changes nothing. With the 10 ms gate readings come some ninety a second, and a
// paint for each would slow the counter's cycle, whose next exchange waits in the same event loop.
//
// For a screen reader the chart is summed up in words (how many readings it shows, from which lowest to
// which highest) and the statistics are a text of their own; both are told anew at the pace of the paints.
// It takes the focus, so that the keyboard reaches the page's context menu (the log) on it.

// Project
#include "counter/reading_series.h"

// Qt
#include <QString>
#include <QTimer>
#include <QWidget>

namespace counter {

class CSpokenText;

class CReadingChart : public QWidget {
    Q_OBJECT
public:
    CReadingChart(const CReadingSeries& series, QWidget* parent);

    // The run has changed: paint it.
    void Refresh();
    // What an empty chart says.
    void SetEmptyText(const QString& text);

    // The chart in words: "Chart of the last 12 readings: 999990 Hz to 1000010 Hz", or what an empty one says.
    [[nodiscard]] QString Summary() const;
    // The statistics lines, one after the other.
    [[nodiscard]] QString StatisticsText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Paints the run's change and tells a screen reader of it.
    void ShowChange();
    // A reading as the chart writes it, to the run's resolution and with its unit.
    [[nodiscard]] QString FrequencyText(double hertz) const;

    const CReadingSeries& m_series;
    QString m_emptyText = QStringLiteral("Waiting for readings");
    // Runs for one interval after each paint that a change asked for.
    QTimer m_pacer;
    // A change came while the pacer ran.
    bool m_changePending = false;
    CSpokenText* m_statistics = nullptr;
    QString m_announcedSummary;
};

}  // namespace counter
