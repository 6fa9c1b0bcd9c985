#pragma once

// A plot as a screen reader meets it: a chart, named by its owner and described by the summary that the
// plot gives (`Summary()`), made only when a reader asks.

// Qt
#include <QAccessibleWidget>
#include <QString>

namespace afm {

template <typename Plot>
class CChartAccessible : public QAccessibleWidget {
public:
    explicit CChartAccessible(Plot* plot) : QAccessibleWidget(plot, QAccessible::Chart) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description) return static_cast<const Plot*>(widget())->Summary();
        return QAccessibleWidget::text(kind);
    }
};

}  // namespace afm
