// Korvel's windows at the screen scale the test runs under (CTest runs it at 1, 1.25, 1.5 and 2): no control
// leaves its window, and every caption fits its control, as the font measures it at that scale.

#include "korvel/ui/korvel_windows.h"
#include "support/temp_folder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The room a caption has inside its control.
int CaptionRoom(QWidget* control) {
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).width();
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    }
    return control->contentsRect().width();
}

QString Caption(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->pixmap().isNull() ? label->text() : QString();
    return {};
}

}  // namespace

class KorvelScaleTest : public QObject {
    Q_OBJECT

    std::optional<testsupport::TempFolder> m_temp;

private slots:
    void init() { m_temp.emplace(); }
    void cleanup() { m_temp.reset(); }

    void everyControlStaysInItsWindowAndFitsItsCaption() {
        for (const auto& make : korvel_test::AllWindows(m_temp->Path())) {
            const std::unique_ptr<QDialog> window(make());
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (control->isHidden()) continue;
                const QString what = QString("%1: %2 \"%3\" at scale %4")
                                         .arg(window->windowTitle(), control->objectName(), Caption(control))
                                         .arg(window->devicePixelRatioF());
                QVERIFY2(window->rect().contains(control->geometry()), qPrintable(what));
                const QString caption = Caption(control);
                if (caption.isEmpty() || qobject_cast<QGroupBox*>(control)) continue;
                const int needed = control->fontMetrics().horizontalAdvance(caption);
                QVERIFY2(needed <= CaptionRoom(control),
                         qPrintable(what + QString(": needs %1, has %2").arg(needed).arg(CaptionRoom(control))));
            }
        }
    }
};

QTEST_MAIN(KorvelScaleTest)
#include "korvel_scale_test.moc"
