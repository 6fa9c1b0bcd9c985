// Korvel's windows at the screen scale the test runs under (CTest runs it at 1, 1.25, 1.5 and 2): no control
// leaves its window, and every text fits its control and keeps clear of the window's edge, as the font
// measures it at that scale.

#include "korvel/ui/korvel_windows.h"
#include "support/temp_folder.h"
#include "support/ui/layout_problems.h"

#include <QDialog>
#include <QtTest>

#include <memory>
#include <optional>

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
            QCOMPARE(support::LayoutProblems(window.get()), QStringList());
        }
    }
};

QTEST_MAIN(KorvelScaleTest)
#include "korvel_scale_test.moc"
