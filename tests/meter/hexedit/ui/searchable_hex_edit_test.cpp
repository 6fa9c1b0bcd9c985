// Go To and Find in the hex view as the user meets them: the keys, the small dialogs answered as a user
// would, the context menu, and the notice of a search that went round an end.

// Project
#include "hexedit/hex_edit_base.h"
#include "hexedit/hex_finder.h"
#include "hexedit/ui/find_dialog.h"
#include "hexedit/ui/go_to_dialog.h"
#include "hexedit/ui/searchable_hex_edit.h"
#include "support/ui/accessibility.h"

// Qt
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

// Standard
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using hexedit::CSearchableHexEdit;

// The programmer page's view.
constexpr int VIEW_WIDTH = 765;
constexpr int VIEW_HEIGHT = 533;
constexpr std::uint32_t LENGTH = 0x1000;
// "OK" stands at these offsets; every other byte is 0.
constexpr std::uint32_t MATCHES[] = {0x010, 0x800, 0xFF0};

// Records the context menu's entries and, when asked, chooses one; the menu closes itself once shown.
class CMenuProbe : public CSearchableHexEdit {
public:
    using CSearchableHexEdit::CSearchableHexEdit;

    QStringList texts;
    QStringList enabled;
    QString choose;

protected:
    void OnExtendContextMenu(QMenu& menu) override {
        CSearchableHexEdit::OnExtendContextMenu(menu);
        texts.clear();
        enabled.clear();
        for (QAction* action : menu.actions()) {
            texts << action->text();
            if (action->isEnabled()) enabled << action->text();
        }
        QTimer::singleShot(0, &menu, [this, &menu] {
            for (QAction* action : menu.actions()) {
                if (!choose.isEmpty() && action->text().startsWith(choose)) action->trigger();
            }
            menu.close();
        });
    }
};

// Once the next modal dialog opens, hands it to `answer`; answering it is up to the caller.
void WhenDialogOpens(std::function<void(QDialog&)> answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        answer(*dialog);
    });
    poll->start(5);
}

// Types into the dialog's field and presses its default button.
void TypeAndPress(QDialog& dialog, const QString& input) {
    QLineEdit* field = dialog.findChild<QLineEdit*>();
    field->selectAll();
    QTest::keyClicks(field, input);
    QTest::keyClick(field, Qt::Key_Return);
}

QString ErrorShown(const QDialog& dialog) {
    return static_cast<const hexedit::CInputDialog&>(dialog).Error();
}

struct SView {
    SView() {
        view = new CMenuProbe(&window);
        view->setGeometry(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
        view->SetAddressDigits(4, false);
        view->SetShowAddress(true, false);
        view->SetShowAscii(true, false);
        view->SetBytesPerRow(16, false, false);
        bytes.assign(LENGTH, 0);
        for (const std::uint32_t at : MATCHES) {
            bytes[at] = 'O';
            bytes[at + 1] = 'K';
        }
        view->SetData(bytes.data(), LENGTH, true);
        window.resize(VIEW_WIDTH, VIEW_HEIGHT);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) qWarning("window not active");
        view->setFocus();
        QCoreApplication::processEvents();
    }

    [[nodiscard]] const hexedit::CHexEditBase& State() const { return view->State(); }

    // Whether bytes [begin, begin + 1] are selected, the caret on the first, and their row among the full
    // rows shown.
    [[nodiscard]] bool Shows(std::uint32_t begin) const {
        const std::uint32_t firstShown = State().TopRow() * 16;
        const std::uint32_t pageEnd = firstShown + State().Layout().fullRows * 16;
        return State().SelBegin() == begin && State().SelEnd() == begin + 1 && State().CaretAddress() == begin &&
               begin >= firstShown && begin + 1 < pageEnd;
    }

    void ContextMenu() const {
        const QPoint at(TEXT_AT, TEXT_AT);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
    }

    static constexpr int TEXT_AT = 20;
    QWidget window;
    CMenuProbe* view;
    std::vector<std::uint8_t> bytes;
};

}  // namespace

class SearchableHexEditTest : public QObject {
    Q_OBJECT
private slots:
    // Ctrl+F with a mistake first: the dialog says what is wrong and stays open; then the text is found,
    // and F3 and Shift+F3 step on and back, going round the ends with a notice.
    void findStepsThroughTheMatches() {
        SView page;
        QString oddDigits;
        WhenDialogOpens([&](QDialog& dialog) {
            TypeAndPress(dialog, "4F4");
            oddDigits = ErrorShown(dialog);
            QVERIFY(dialog.isVisible());
            TypeAndPress(dialog, "4F 4B");
        });
        QTest::keyClick(page.view, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(oddDigits, QString("\"4F4\" has an odd number of hex digits: each byte takes two, so 4 is written 04."));
        QVERIFY(page.Shows(0x010));
        QCOMPARE(page.view->Notice(), QString());

        const struct {
            bool shift;
            std::uint32_t at;
            std::string_view notice;
        } steps[] = {
            {false, 0x800, ""}, {false, 0xFF0, ""}, {false, 0x010, hexedit::WRAPPED_TO_START},
            {true, 0xFF0, hexedit::WRAPPED_TO_END}, {true, 0x800, ""},
        };
        for (const auto& step : steps) {
            QTest::keyClick(page.view, Qt::Key_F3, step.shift ? Qt::ShiftModifier : Qt::NoModifier);
            QVERIFY2(page.Shows(step.at), qPrintable(QString::number(step.at, 16)));
            QCOMPARE(page.view->Notice(), QString::fromUtf8(step.notice.data(), qsizetype(step.notice.size())));
        }
        // The notice goes by itself; nothing waits for the user.
        QTest::keyClick(page.view, Qt::Key_F3, Qt::ShiftModifier);
        QTest::keyClick(page.view, Qt::Key_F3, Qt::ShiftModifier);
        QVERIFY(page.Shows(0xFF0));
        QCOMPARE(page.view->Notice(), QString::fromUtf8(hexedit::WRAPPED_TO_END.data()));
        QTRY_COMPARE_WITH_TIMEOUT(page.view->Notice(), QString(), 4000);

        // Text, not found: nothing moves, and the user is told.
        WhenDialogOpens([](QDialog& dialog) {
            for (QRadioButton* kind : dialog.findChildren<QRadioButton*>()) {
                if (kind->text().contains("Text")) kind->setChecked(true);
            }
            TypeAndPress(dialog, "OK!");
        });
        QTest::keyClick(page.view, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(page.Shows(0xFF0));
        QCOMPARE(page.view->Notice(), QString("Not found: \"OK!\""));
    }

    // Both boxes have a title, and a screen reader names their fields by the captions above them, also
    // once a complaint shows.
    void dialogsHaveTitlesAndNamedFields() {
        SView page;
        const struct {
            Qt::Key key;
            const char* title;
            const char* field;
        } boxes[] = {
            {Qt::Key_F, "Find", "Find:"},
            {Qt::Key_G, "Go to Address", "Address in hex, 0000 to 0FFF:"},
        };
        for (const auto& box : boxes) {
            QString title;
            QString field;
            QStringList unnamed;
            WhenDialogOpens([&](QDialog& dialog) {
                TypeAndPress(dialog, "zz");
                title = dialog.windowTitle();
                field = QAccessible::queryAccessibleInterface(dialog.findChild<QLineEdit*>())->text(QAccessible::Name);
                unnamed = support::UnnamedControls(&dialog);
                dialog.reject();
            });
            QTest::keyClick(page.view, box.key, Qt::ControlModifier);
            QCOMPARE(title, QString(box.title));
            QCOMPARE(field, QString(box.field));
            QCOMPARE(unnamed, QStringList());
        }
    }

    // Ctrl+G: an address past the end is refused in the dialog; a good one takes the caret there.
    void goToTakesTheCaretToTheAddress() {
        SView page;
        page.view->SetSelection(4, 8, false, true);
        QString pastTheEnd;
        QString offered;
        WhenDialogOpens([&](QDialog& dialog) {
            offered = dialog.findChild<QLineEdit*>()->text();
            TypeAndPress(dialog, "1000");
            pastTheEnd = ErrorShown(dialog);
            TypeAndPress(dialog, "0xabc");
        });
        QTest::keyClick(page.view, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(offered, QString("0000"));
        QCOMPARE(pastTheEnd, QString("Address 1000 is past the end of the image: the last address is 0FFF."));
        QCOMPARE(page.State().CaretAddress(), 0xABCU);
        QVERIFY(!page.State().HasSelection());
        const std::uint32_t firstShown = page.State().TopRow() * 16;
        QVERIFY(0xABC >= firstShown && 0xABC < firstShown + page.State().Layout().fullRows * 16);

        // Cancelled: nothing moves.
        WhenDialogOpens([](QDialog& dialog) { dialog.reject(); });
        QTest::keyClick(page.view, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(page.State().CaretAddress(), 0xABCU);
    }

    // The window around the view may have its own Ctrl+F and F3; while the view has the focus, they are
    // the view's.
    void searchKeysReachTheViewBeforeItsWindow() {
        SView page;
        int windowShortcuts = 0;
        for (const QKeySequence& keys : {QKeySequence("Ctrl+F"), QKeySequence("F3"), QKeySequence("Ctrl+G")}) {
            auto* action = new QAction(&page.window);
            action->setShortcut(keys);
            QObject::connect(action, &QAction::triggered, [&] { ++windowShortcuts; });
            page.window.addAction(action);
        }
        int dialogs = 0;
        for (const Qt::Key key : {Qt::Key_F, Qt::Key_G}) {
            WhenDialogOpens([&](QDialog& dialog) {
                ++dialogs;
                dialog.reject();
            });
            QTest::keyClick(page.view, key, Qt::ControlModifier);
        }
        // F3 before any Find asks what to find.
        WhenDialogOpens([&](QDialog& dialog) {
            ++dialogs;
            dialog.reject();
        });
        QTest::keyClick(page.view, Qt::Key_F3);
        QCOMPARE(dialogs, 3);
        QCOMPARE(windowShortcuts, 0);
    }

    // The view's menu offers the search after Copy, Paste and Fill, then what its owner added; Find Next and
    // Find Previous are greyed until there is something to find again. Chosen from the menu, Find opens
    // its dialog once the menu has gone.
    void contextMenuOffersTheSearch() {
        SView page;
        auto* owners = new QAction(QStringLiteral("Blank Check"), page.view);
        page.view->addAction(owners);
        page.ContextMenu();
        QCOMPARE(page.view->texts, QStringList({"Copy", "Paste", "Fill\u2026", "", "Find\u2026\tCtrl+F", "Find Next\tF3",
                                                "Find Previous\tShift+F3", "Go to Address\u2026\tCtrl+G", "",
                                                "Blank Check"}));
        QVERIFY(!page.view->enabled.contains("Find Next\tF3"));
        QVERIFY(page.view->enabled.contains("Find\u2026\tCtrl+F"));

        WhenDialogOpens([](QDialog& dialog) { TypeAndPress(dialog, "4f4b"); });
        page.view->choose = QStringLiteral("Find\u2026");
        page.ContextMenu();
        QTRY_VERIFY(page.Shows(0x010));
        page.view->choose.clear();
        page.ContextMenu();
        QVERIFY(page.view->enabled.contains("Find Previous\tShift+F3"));

        // An empty view has nothing to search.
        page.view->SetData(nullptr, 0, true);
        page.ContextMenu();
        QVERIFY(!page.view->enabled.contains("Find\u2026\tCtrl+F"));
        QVERIFY(!page.view->enabled.contains("Go to Address\u2026\tCtrl+G"));
    }
};

QTEST_MAIN(SearchableHexEditTest)
#include "searchable_hex_edit_test.moc"
