// A line edit as a screen reader reads it: the whole text in one text run, so that a reader speaking it run
// by run says every character, with the caret and the selection as the edit has them.

// Project
#include "common/ui/line_edit_accessible.h"

// Qt
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

// Standard
#include <utility>

// Each test queries a real edit through Qt's accessibility interface, as a screen reader would,
// and compares the answers with the edit's own state.
class LineEditAccessibleTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before the first test, so the accessible is installed before any
    // edit is queried.
    void initTestCase() { dialogs::InstallLineEditAccessible(); }

    void theWholeTextIsOneRun_data() {
        QTest::addColumn<int>("echo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        QTest::newRow("frequency") << int(QLineEdit::Normal) << "499999" << "499999";
        QTest::newRow("address") << int(QLineEdit::Normal) << "0000" << "0000";
        // The masking character is the style's choice, so for this row only the length of three is
        // compared, not the bullets.
        QTest::newRow("password") << int(QLineEdit::Password) << "abc" << QString(3, QChar(0x25CF));
    }
    void theWholeTextIsOneRun() {
        QFETCH(int, echo);
        QFETCH(QString, typed);
        QFETCH(QString, read);
        QLineEdit edit;
        edit.setEchoMode(static_cast<QLineEdit::EchoMode>(echo));
        edit.setText(typed);
        edit.show();
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&edit)->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), read.size());
        const QString shown = text->text(0, text->characterCount());
        QCOMPARE(shown.size(), read.size());
        if (echo == QLineEdit::Normal) QCOMPARE(shown, read);
        // Neither plain row holds a b, so this can fail only when the password's typed text leaks
        // through.
        QVERIFY(!shown.contains('b'));
        for (int offset = 0; offset < read.size(); ++offset) {
            int start = -1;
            int end = -1;
            text->attributes(offset, &start, &end);
            // The end is exclusive: for "499999", offsets 0 to 5 must all give the run from 0 to
            // 6.
            QCOMPARE(std::pair(start, end), std::pair(0, int(read.size())));
        }
    }

    void caretAndSelectionAreTheEdits() {
        QLineEdit edit("499999");
        edit.show();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&edit);
        QAccessibleTextInterface* text = iface->textInterface();
        // The arguments are a start and a length, so characters 1 to 3 are selected; the end is
        // reported as 4, where the caret stands too.
        edit.setSelection(1, 3);
        int start = -1;
        int end = -1;
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(1, 4));
        QCOMPARE(text->cursorPosition(), 4);
        text->setCursorPosition(2);
        QCOMPARE(edit.cursorPosition(), 2);
        // Replaces the range from 0 up to but not including 1, so only the leading 4 becomes a 7.
        iface->editableTextInterface()->replaceText(0, 1, "7");
        QCOMPARE(edit.text(), QString("799999"));
        QCOMPARE(iface->text(QAccessible::Value), QString("799999"));
    }

    // The spin box tells its own value; its edit is left to Qt.
    void aSpinBoxsEditIsLeftAlone() {
        QSpinBox box;
        box.setRange(0, 1000);
        box.setValue(128);
        box.show();
        auto* edit = box.findChild<QLineEdit*>();
        QVERIFY(edit);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
        // No interface, or one of another class, passes.
        QVERIFY(!iface || !dynamic_cast<dialogs::CLineEditAccessible*>(iface));
    }
};

QTEST_MAIN(LineEditAccessibleTest)
#include "line_edit_accessible_test.moc"
