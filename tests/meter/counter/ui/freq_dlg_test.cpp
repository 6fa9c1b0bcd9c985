#include "common/dialog_units.h"
#include "counter/ui/freq_dlg.h"
#include "meter/counter/ui/freq_page_fixture.h"

#include "common/atomic_file.h"

#include <QGroupBox>
#include <QLabel>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

QImage Picture(const QWidget* page, int id) {
    const QLabel* label = page->findChild<QLabel*>(QString::number(id));
    return label->pixmap().toImage();
}

QImage Resource(int image) { return QPixmap(QString(":/meter/%1.png").arg(image)).toImage(); }

// The picture on each digit position, 9 down to 0, as resource numbers (0 for none or unknown).
QList<int> Digits(const QWidget* page) {
    QList<int> shown;
    for (int position = 9; position >= 0; --position) {
        const QImage image = Picture(page, 1045 + position);
        int found = 0;
        for (int candidate = 191; candidate <= 203; ++candidate) {
            if (image == Resource(candidate)) found = candidate;
        }
        shown.append(found);
    }
    return shown;
}

using freqtest::PaintCounter;

class FreqDlgTest : public QObject {
    Q_OBJECT

    freqtest::SettingsFile m_settings;
    settings::CProfile Profile(const std::string& text) { return m_settings.Profile(text); }

private slots:
    void storedChoicesLightTheirLampsAndUnit() {
        counter::CFreqDlg page(Profile("[Counter]\nDevider=2\nInput=1\n"), nullptr);
        QCOMPARE(page.size(), QSize(dialogs::DluToPixelsX(526), dialogs::DluToPixelsY(366)));
        QCOMPARE(Picture(&page, 1026), Resource(149));
        QCOMPARE(Picture(&page, 1030), Resource(148));
        QCOMPARE(Picture(&page, 1034), Resource(149));
        QCOMPARE(Picture(&page, 1036), Resource(148));
        QCOMPARE(Picture(&page, 1025), Resource(167));
        QCOMPARE(page.findChild<QWidget*>("1054")->geometry(),
                 QRect(dialogs::DluToPixelsX(14), dialogs::DluToPixelsY(18), 50, 80));
    }

    void clicksOnLampsAndLabelsSelect() {
        counter::CFreqDlg page(Profile(""), nullptr);
        page.show();
        const std::pair<int, std::pair<int, int>> clicks[] = {
            {1031, {2, 0}}, {1028, {1, 0}}, {1037, {1, 1}}, {1034, {1, 0}}, {1033, {3, 0}}, {1027, {0, 0}},
        };
        for (const auto& [id, choice] : clicks) {
            QTest::mouseClick(page.findChild<QWidget*>(QString::number(id)), Qt::LeftButton);
            QCOMPARE(page.GateIndex(), choice.first);
            QCOMPARE(page.InputIndex(), choice.second);
        }
        QCOMPARE(Picture(&page, 1026), Resource(148));
        QCOMPARE(Picture(&page, 1025), Resource(168));
    }

    void countIsShownOnTheDigits() {
        counter::CFreqDlg page(Profile("[Counter]\nDevider=2\n"), nullptr);
        const std::uint8_t count[3] = {0x39, 0x30, 0x00};  // 12345 with the 100 ms gate: 123.45 kHz
        page.StoreCount(count, {2, 0});
        page.ShowFrequency();
        QCOMPARE(Digits(&page), (QList<int>{203, 203, 203, 193, 194, 195, 191, 196, 197, 203}));
    }

    // The counter's full scale is no reading: dashes instead of digits, the page and a screen reader say what
    // to do, and the statistics and the chart leave it out; the next count in range is a reading again.
    void aCountOverRangeShowsDashesAndWhatToDo() {
        counter::CFreqDlg page(Profile(""), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.ShowMeasuring(pages::Measuring::Running);
        const std::uint8_t full[3] = {0xFF, 0xFF, 0xFF};
        page.StoreCount(full, {0, 0});
        page.ShowFrequency();
        QCOMPARE(Digits(&page), (QList<int>{202, 202, 202, 202, 202, 202, 202, 202, 202, 203}));
        const QString advice("Over range: the input is faster than this gate can count. Choose a shorter gate or "
                             "the 10 : 1 input.");
        QCOMPARE(page.NoticeText(), advice);
        QCOMPARE(page.findChild<QLabel*>("readingNotice")->text(), advice);
        QTRY_VERIFY(page.findChild<QLabel*>("readingNotice")->isVisible());
        QCOMPARE(support::AccessibleOf(&page, "reading")->text(QAccessible::Name), advice);
        QCOMPARE(page.Series().Statistics().Count(), 0u);
        QVERIFY(page.Series().Recent().empty());

        const std::uint8_t below[3] = {0xFE, 0xFF, 0xFF};  // 1677721.4 Hz
        page.StoreCount(below, {0, 0});
        page.ShowFrequency();
        QCOMPARE(Digits(&page), (QList<int>{193, 198, 199, 199, 199, 194, 193, 191, 196, 203}));
        QCOMPARE(page.NoticeText(), QString());
        QCOMPARE(support::AccessibleOf(&page, "reading")->text(QAccessible::Name), QString("1677721.4 Hz"));
        QCOMPARE(page.Series().Statistics().Count(), 1u);
    }

    void firstPaintShowsZeroInTheGateFormat() {
        counter::CFreqDlg page(Profile(""), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(Digits(&page), (QList<int>{203, 203, 203, 203, 203, 203, 192, 191, 192, 203}));
    }

    // A shown page paints when something on it changes, not all the time: a page that changed its pictures
    // while painting would repaint itself without end and keep a core busy.
    void shownPageDoesNotRepaintItself() {
        counter::CFreqDlg page(Profile(""), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(50);
        PaintCounter counter;
        qApp->installEventFilter(&counter);
        QTest::qWait(200);
        qApp->removeEventFilter(&counter);
        QVERIFY2(counter.paints < 20, qPrintable(QString::number(counter.paints) + " paints in 200 ms"));
    }

    // A count is read with the gate and input it was measured with: a click lights the new choice's lamp
    // at once, and the count on display keeps its digits and unit, through paints too, until the next count,
    // which comes with the choices it was measured with.
    void countOnDisplayKeepsTheChoicesItWasMeasuredWith() {
        counter::CFreqDlg page(Profile("[Counter]\nDevider=1\n"), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const std::uint8_t count[3] = {0x39, 0x30, 0x00};  // 12345 with the 1 s gate: 12345 Hz
        page.StoreCount(count, {1, 0});
        page.ShowFrequency();
        const QList<int> hz{203, 203, 203, 203, 193, 194, 195, 196, 197, 203};
        QCOMPARE(Digits(&page), hz);
        struct Click {
            int id;
            int lamp;
        };
        for (const Click click : {Click{1031, 1030}, Click{1033, 1032}, Click{1037, 1036}, Click{1027, 1026}}) {
            QTest::mouseClick(page.findChild<QWidget*>(QString::number(click.id)), Qt::LeftButton);
            page.repaint();
            QCOMPARE(Picture(&page, click.lamp), Resource(148));
            QCOMPARE(Digits(&page), hz);
            QCOMPARE(Picture(&page, 1025), Resource(168));
        }
        page.StoreCount(count, {2, 0});  // measured with the 100 ms gate: 123.45 kHz
        page.ShowFrequency();
        QCOMPARE(Digits(&page), (QList<int>{203, 203, 203, 193, 194, 195, 191, 196, 197, 203}));
        QCOMPARE(Picture(&page, 1025), Resource(167));
    }

    // Choices that name no gate or input are read as the defaults, so that the lamps, the unit and the
    // digits agree with what the instrument is set up with.
    void storedChoicesOutsideTheirRangeLoadAsTheDefaults() {
        counter::CFreqDlg page(Profile("[Counter]\nDevider=9\nInput=2\n"), nullptr);
        QCOMPARE(page.GateIndex(), 0);
        QCOMPARE(page.InputIndex(), 0);
        QCOMPARE(Picture(&page, 1026), Resource(148));
        QCOMPARE(Picture(&page, 1034), Resource(148));
        QCOMPARE(Picture(&page, 1025), Resource(168));
    }

    // The digits are live only while the counter is measured and a count of this run of the link has come:
    // otherwise they are greyed and the page says what they are and what to press.
    void digitsThatAreNotLiveAreMarked() {
        using pages::Measuring;
        counter::CFreqDlg page(Profile("[Counter]\nDevider=2\n"), nullptr);
        page.show();
        const std::uint8_t count[3] = {0x39, 0x30, 0x00};
        struct Step {
            const char* what;
            std::function<void()> action;
            QString notice;
        };
        const Step steps[] = {
            {"made", [] {}, "Not measuring. Press Connect to start."},
            {"cycle running", [&] { page.ShowMeasuring(Measuring::Running); }, "Waiting for the first count..."},
            {"count", [&] { page.StoreCount(count, {2, 0}); }, ""},
            {"link lost", [&] { page.ShowMeasuring(Measuring::Lost); },
             "Link lost: the last count before it. Press Connect to measure again."},
            {"connected again", [&] { page.ShowMeasuring(Measuring::Running); }, "Waiting for the first count..."},
            {"count", [&] { page.StoreCount(count, {2, 0}); }, ""},
            {"idle", [&] { page.ShowMeasuring(Measuring::Stopped); }, "Not measuring. Press Connect to start."},
            {"link up and idle", [&] { page.ShowMeasuring(Measuring::Idle); },
             "Link up, idle: the last count. Press Connect to measure again."},
        };
        auto* notice = page.findChild<QLabel*>("readingNotice");
        for (const Step& step : steps) {
            step.action();
            page.ShowFrequency();
            QCOMPARE(page.NoticeText(), step.notice);
            QCOMPARE(notice->text(), step.notice);
            QCOMPARE(notice->isVisible(), !step.notice.isEmpty());
            for (int id : {1046, 1054, 1025}) QCOMPARE(page.findChild<QWidget*>(QString::number(id))->isEnabled(), step.notice.isEmpty());
        }
        // Greyed, not blanked: the last count stays readable.
        QCOMPARE(Digits(&page), (QList<int>{203, 203, 203, 193, 194, 195, 191, 196, 197, 203}));
    }

    // At every screen scale (the test runs at 1, 1.25, 1.5 and 2) each caption's words fit its label, each
    // label and lamp lies inside its group, and no two controls of the page cover each other, apart from
    // the reading laid over the digits and the chart over the black area.
    void nothingIsClippedOrOverlaps() {
        counter::CFreqDlg page(Profile("[Counter]\nDevider=1\n"), nullptr);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QRect pageRect = page.rect();
        QList<QWidget*> controls;
        QList<QGroupBox*> groups;
        // Each control where it is on the page, whether the page or a group box holds it.
        const auto inPage = [&page](const QWidget* control) { return QRect(control->mapTo(&page, QPoint()), control->size()); };
        QList<QWidget*> children = page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QGroupBox* group : page.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
            children << group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            if (!child->isVisible()) continue;
            QVERIFY2(pageRect.contains(inPage(child)), qPrintable(child->objectName()));
            if (auto* group = qobject_cast<QGroupBox*>(child)) {
                groups << group;
                QVERIFY2(group->fontMetrics().horizontalAdvance(group->title()) + 16 <= group->width(),
                         qPrintable(group->title()));
                continue;
            }
            if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty() && !label->wordWrap())
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                         qPrintable(label->text()));
            controls << child;
        }
        const auto layered = [](const QWidget* a, const QWidget* b) {
            const auto over = [](const QWidget* top, const QWidget* under) {
                return (top->objectName() == "reading" && qobject_cast<const QLabel*>(under)) ||
                       (top->inherits("counter::CReadingChart") && !qobject_cast<const QLabel*>(under));
            };
            return over(a, b) || over(b, a);
        };
        // The digit cells are 50 pixels wide at a pitch of 33 dialog units (49.5 pixels; 32 once, 48 pixels):
        // neighbours share at most two columns of their blue margin.
        const auto neighbouringDigits = [](const QWidget* a, const QWidget* b) {
            const int first = a->objectName().toInt(), second = b->objectName().toInt();
            return std::abs(first - second) == 1 && std::min(first, second) >= 1045 && std::max(first, second) <= 1054 &&
                   a->geometry().intersected(b->geometry()).width() <= 2;
        };
        for (int i = 0; i < controls.size(); ++i) {
            for (int j = i + 1; j < controls.size(); ++j) {
                if (layered(controls[i], controls[j]) || neighbouringDigits(controls[i], controls[j])) continue;
                QVERIFY2(!inPage(controls[i]).intersects(inPage(controls[j])),
                         qPrintable(controls[i]->objectName() + " and " + controls[j]->objectName()));
            }
        }
        // The choices held by the group box that frames them, inside its frame: a screen reader names the
        // group with each of them.
        for (int id = 1026; id <= 1037; ++id) {
            QWidget* control = page.findChild<QWidget*>(QString::number(id));
            auto* group = qobject_cast<QGroupBox*>(control->parentWidget());
            QVERIFY2(group && groups.contains(group), qPrintable(QString::number(id)));
            QVERIFY2(group->rect().adjusted(2, 2, -2, -2).contains(control->geometry()), qPrintable(QString::number(id)));
        }
    }

    void typeSurvivesAPageClose() {
        const settings::CProfile profile = Profile("[Counter]\nType=7\n");
        {
            counter::CFreqDlg page(profile, nullptr);
            page.SelectGate(1);
            page.SaveSettings();
        }
        QCOMPARE(profile.GetInt("Counter", "Type", 0), 7);
        QCOMPARE(profile.GetInt("Counter", "Devider", 0), 1);
    }
};

}  // namespace

QTEST_MAIN(FreqDlgTest)
#include "freq_dlg_test.moc"
