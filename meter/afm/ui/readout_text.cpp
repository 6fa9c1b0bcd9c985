#include "afm/ui/readout_text.h"

// Project
#include "common/ui/accessible_factory.h"
#include "common/ui/announce.h"

// Qt
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace afm {

namespace {

// Static text whose name is the text shown, line breaks and trailing spaces included.
class CReadoutAccessible : public QAccessibleWidget {
public:
    explicit CReadoutAccessible(CReadoutText* readout) : QAccessibleWidget(readout, QAccessible::StaticText) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return static_cast<const CReadoutText*>(widget())->Text();
        return QAccessibleWidget::text(kind);
    }
};

}  // namespace

CReadoutText::CReadoutText(QWidget* parent) : QWidget(parent) {
    dialogs::InstallAccessible<CReadoutText, CReadoutAccessible>();
}

void CReadoutText::SetText(std::string_view text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (shown == m_text) return;
    m_text = shown;
    update();
    if (dialogs::Announcing()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        dialogs::Announce(event);
    }
}

void CReadoutText::paintEvent(QPaintEvent*) {
    // Each line is placed by its full advance, trailing spaces included; Qt's own right alignment would
    // leave them out.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    int baseline = metrics.ascent();
    for (const QString& line : m_text.split(QLatin1Char('\n'))) {
        painter.drawText(width() - metrics.horizontalAdvance(line), baseline, line);
        baseline += metrics.lineSpacing();
    }
}

}  // namespace afm
