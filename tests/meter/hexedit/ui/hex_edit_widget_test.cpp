// The hex view as the user meets it on the programmer page: real key, mouse, wheel and context-menu events
// under the offscreen platform, the clipboard, and the pixels it paints.

// Project
#include "hexedit/hex_edit_base.h"
#include "hexedit/hex_layout.h"
#include "hexedit/ui/hex_edit_widget.h"
#include "meter/hexedit/view_points.h"
#include "common/ui/announce.h"
#include "support/ui/accessibility.h"

// Qt
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

// Standard
#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace {

using hexedit::CHexEditWidget;
using hexedit::NO_POSITION;

// Longer than the view waits between two announcements.
constexpr int HEARD_WITHIN_MS = 400;

// The programmer page's view.
constexpr int VIEW_WIDTH = 765;
// Less an inset of 5 on each side, 765 x 533 leaves a text area of 755 x 523. That is 23 full rows
// of 22 pixels and 17 pixels of a 24th, so the default 256 bytes, 16 rows, need no scroll bar.
constexpr int VIEW_HEIGHT = 533;

// What the context menu offered, seen through the view's hook; the menu closes itself once shown.
class CMenuProbe : public CHexEditWidget {
public:
    using CHexEditWidget::CHexEditWidget;

    // The texts and enabled flags are filled in before the menu is shown, shownAt only afterwards,
    // by the timer in the hook.
    struct SMenu {
        QStringList texts;
        bool copyEnabled = false;
        bool pasteEnabled = false;
        bool fillEnabled = false;
        QPoint shownAt;
    };
    // Empty until a menu was offered, so a test can tell that none came before it reads the
    // fields.
    std::optional<SMenu> menu;

protected:
    // The actions are read here, while the menu is being built, and copied into plain values,
    // since the menu itself may be gone by the time the test looks.
    void OnExtendContextMenu(QMenu& shown) override {
        SMenu seen;
        for (const QAction* action : shown.actions()) {
            seen.texts << action->text();
            if (action->text() == "Copy") seen.copyEnabled = action->isEnabled();
            if (action->text() == "Paste") seen.pasteEnabled = action->isEnabled();
            if (action->text() == "Fill\u2026") seen.fillEnabled = action->isEnabled();
        }
        menu = seen;
        // The menu has no final position yet, so reading it waits for the next turn of the event
        // loop. With the menu as the timer's context object, the callback is dropped if the menu
        // is destroyed first. Closing it there keeps an open menu from holding up the test.
        QTimer::singleShot(0, &shown, [this, &shown] {
            menu->shownAt = shown.pos();
            shown.close();
        });
    }
};

// The view between two line edits in a window, set up as the programmer page sets it up, holding bytes
// equal to their offsets.
struct SPage {
    // The three widgets are created in the order in which Tab should visit them, as Qt builds the
    // focus chain from the order of creation. The view is set up and loaded before the window is
    // shown.
    explicit SPage(std::uint32_t length = 256) {
        before = new QLineEdit(&window);
        view = new CMenuProbe(&window);
        after = new QLineEdit(&window);
        before->setGeometry(0, 0, 100, 20);
        view->setGeometry(0, 30, VIEW_WIDTH, VIEW_HEIGHT);
        after->setGeometry(0, 570, 100, 20);
        view->SetAddressDigits(4, false);
        view->SetShowAddress(true, false);
        view->SetShowAscii(true, false);
        view->SetBytesPerRow(16, false, false);
        Load(length);
        window.show();
        window.activateWindow();
        // A widget reports the focus only in an active window, so tests of focus and caret depend
        // on this wait. A timeout is only warned about, and the test goes on.
        if (!QTest::qWaitForWindowActive(&window)) qWarning("window not active");
        view->setFocus();
        // This handles what the showing and the focus change have posted, so that a test starts
        // from a settled view.
        QCoreApplication::processEvents();
    }

    // The bytes count up in 8 bits and start again at 00 after FF: with 4096 bytes, the one at
    // 0x100 is 00 and the one at 0x1A5 is A5.
    void Load(std::uint32_t length) {
        bytes.resize(length);
        std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
        view->SetData(bytes.data(), length, true);
    }

    [[nodiscard]] const hexedit::CHexEditBase& State() const { return view->State(); }
    // The point is in viewport coordinates and depends on the current layout and scroll position,
    // so it has to be asked for again after the view has scrolled.
    [[nodiscard]] QPoint At(std::uint32_t address, bool high) const {
        const hexedit::CPoint p = hexedit_test::PointOf(State(), address, high);
        return {p.x, p.y};
    }
    // In a Qt scroll area the mouse, wheel and context-menu events arrive at the viewport, while
    // key events go to the view itself. The tests send them accordingly.
    [[nodiscard]] QWidget* Viewport() const { return view->viewport(); }

    // The delta is Qt's angle delta, where 120 is one notch of a common wheel and a positive value
    // turns away from the user, towards the first row. The pixel delta stays empty.
    void Wheel(int delta) const {
        const QPoint at(100, 100);
        QWheelEvent wheel(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so the caller can check the result on its next
        // line.
        QApplication::sendEvent(Viewport(), &wheel);
    }

    // For a keyboard menu the point is passed as well, although the view is expected to choose its
    // own place then.
    void ContextMenu(QContextMenuEvent::Reason reason, QPoint at) const {
        QContextMenuEvent event(reason, at, Viewport()->mapToGlobal(at));
        QApplication::sendEvent(Viewport(), &event);
    }

    // The window is the parent of the three widgets and deletes them with itself, so the pointers
    // below need no delete.
    QWidget window;
    QLineEdit* before;
    CMenuProbe* view;
    QLineEdit* after;
    std::vector<std::uint8_t> bytes;
};

// The block is stored as given, so the caller has to put the four length bytes in front of the
// data. The clipboard takes ownership of the mime object.
void PutBinaryData(const QByteArray& block) {
    auto* mime = new QMimeData;
    mime->setData(hexedit::BINARY_DATA_MIME, block);
    QGuiApplication::clipboard()->setMimeData(mime);
}

}  // namespace

// Qt Test runs the private slots as tests, in the order declared here. Each builds its own SPage,
// but the clipboard is shared by them, so a test that depends on its content puts it there first.
class HexEditWidgetTest : public QObject {
    Q_OBJECT
private slots:
    void fontGivesTheCellOfTheLayout();
    void shiftRightExtendsFromTheClickedByte();
    void typingAfterAClickStartsAtTheDigitClicked();
    void shiftClickAndShiftDragExtendFromTheAnchor();
    void homeEndUpAndDownStopAtTheBufferEnds();
    void tabMovesTheFocusBothWays();
    void copyPutsTextAndBinaryDataOnTheClipboard();
    void editShortcutsReachTheViewBeforeItsParent();
    void pasteWritesWhatFitsBeforeTheEnd();
    void contextMenuGreysWhatCannotBeDone();
    void keyboardContextMenuShowsAtTheTextCorner();
    void scrollBarsFollowTheLayout();
    void wheelScrollsWholeNotches();
    void dragBelowTheTextKeepsScrollingWithThePointerStill();
    void emptyViewIsPlainGrey();
    void selectionFillFollowsTheFocus();
    void longAddressIsCutByItsBand();
    void caretIsAnInvertedBlockOnlyWithTheFocus();
    void randomInputKeepsTheInvariants();
    void screenReaderHearsCaretByteAndSelection();
    void textInterfaceReadsTheWholeSpokenText();
    void everyCaretMoveIsToldWithTheReadersCaretAndValue();
    void aHeldKeyIsToldWhereTheCaretStops();
};

// Other tests count on this cell of 11 x 22 pixels: 747 pixels of content are 67 cells and two
// gaps of 5, and one horizontal scroll step is 11.
void HexEditWidgetTest::fontGivesTheCellOfTheLayout() {
    SPage page;
    QCOMPARE(page.State().Layout().charWidth, 11);
    QCOMPARE(page.State().Layout().charHeight, 22);
}

void HexEditWidgetTest::shiftRightExtendsFromTheClickedByte() {
    SPage page;
    // The plain click puts the caret on the first digit of byte 5 and makes that byte the anchor
    // for the Shift moves below.
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, page.At(5, true));
    QVERIFY(page.view->hasFocus());
    QTest::keyClick(page.view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(page.State().SelBegin(), 5U);
    // A Right moves by one digit, not by one byte: the caret is now on the second digit of byte 5,
    // so the selection is that one byte and its two ends are equal.
    QCOMPARE(page.State().SelEnd(), 5U);
    QCOMPARE(page.State().CaretAddress(), 5U);
    QVERIFY(!page.State().CaretHighNibble());
    QTest::keyClick(page.view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(page.State().SelEnd(), 6U);
    QCOMPARE(page.State().CaretAddress(), 6U);
    QVERIFY(page.State().CaretHighNibble());
    // A move without Shift drops the anchor; the Shift key's own press sets it again.
    QTest::keyClick(page.view, Qt::Key_Right);
    // The caret went from the first to the second digit of byte 6, which is why the anchor set by
    // the Shift key afterwards is 6 and not 7.
    QCOMPARE(page.State().DragAnchor(), NO_POSITION);
    QTest::keyClick(page.view, Qt::Key_Shift);
    QCOMPARE(page.State().DragAnchor(), 6U);
}

// A click on the right half of a byte's first digit, then "CAFE" typed over 4E 45 57: CA FE 57, as the user
// pointed, not 4C AF E7.
void HexEditWidgetTest::typingAfterAClickStartsAtTheDigitClicked() {
    SPage page;
    page.bytes[0] = 0x4E;
    page.bytes[1] = 0x45;
    page.bytes[2] = 0x57;
    // The bytes were changed behind the view's back, so they are handed over anew before the
    // click.
    page.view->SetData(page.bytes.data(), static_cast<std::uint32_t>(page.bytes.size()), true);
    const hexedit::CHexLayout& layout = page.State().Layout();
    const QPoint firstDigit = page.At(0, true) - QPoint(2, 0);
    // A cell of 11 pixels gives 11 * 3 / 4 = 8: the click is well right of the digit's middle but
    // still inside its cell. Rounding to the nearest digit edge would choose the second digit.
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, firstDigit + QPoint(layout.charWidth * 3 / 4, 0));
    QVERIFY(page.State().CaretHighNibble());
    // Four digits fill two bytes: C and A make byte 0, F and E make byte 1, and byte 2 keeps its
    // 57.
    QTest::keyClicks(page.view, "CAFE");
    const std::uint8_t typed[] = {0xCA, 0xFE, 0x57};
    QVERIFY(std::equal(std::begin(typed), std::end(typed), page.view->Data().begin()));
}

void HexEditWidgetTest::shiftClickAndShiftDragExtendFromTheAnchor() {
    SPage page;
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, page.At(5, true));
    // The anchor stays at 5 from the plain click, so the selection runs from there to the byte
    // clicked, both ends included.
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, Qt::ShiftModifier, page.At(40, false));
    QCOMPARE(page.State().SelBegin(), 5U);
    QCOMPARE(page.State().SelEnd(), 40U);
    QCOMPARE(page.State().CaretAddress(), 40U);
    QVERIFY(!page.State().CaretHighNibble());
    // The press with Shift at 50 does not start a new selection: the drag to 70 still extends from
    // 5.
    QTest::mousePress(page.Viewport(), Qt::LeftButton, Qt::ShiftModifier, page.At(50, true));
    QTest::mouseMove(page.Viewport(), page.At(70, true));
    QTest::mouseRelease(page.Viewport(), Qt::LeftButton, Qt::ShiftModifier, page.At(70, true));
    QCOMPARE(page.State().SelBegin(), 5U);
    QCOMPARE(page.State().SelEnd(), 70U);
    // A click without Shift drops the selection, even when it lands inside it, as 60 does between
    // 5 and 70.
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, page.At(60, true));
    QCOMPARE(page.State().SelBegin(), NO_POSITION);
    QCOMPARE(page.State().SelEnd(), NO_POSITION);
    QCOMPARE(page.State().CaretAddress(), 60U);
}

void HexEditWidgetTest::homeEndUpAndDownStopAtTheBufferEnds() {
    struct Case {
        std::uint32_t from;
        bool fromHigh;
        Qt::Key key;
        std::uint32_t to;
        bool toHigh;
    };
    // Home and End go to the ends of the whole buffer, not of the row. Up from 3 would leave the
    // data at the front and stops at its first digit; Down from 250 would reach 266 and stops at
    // the second digit of 255. The digit the caret came from does not carry over.
    const Case cases[] = {
        {40, false, Qt::Key_Home, 0, true}, {40, true, Qt::Key_End, 255, false},
        {3, false, Qt::Key_Up, 0, true},    {250, true, Qt::Key_Down, 255, false},
    };
    SPage page;
    for (const auto& c : cases) {
        QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, page.At(c.from, c.fromHigh));
        QTest::keyClick(page.view, c.key);
        QCOMPARE(page.State().CaretAddress(), c.to);
        QCOMPARE(page.State().CaretHighNibble(), c.toHigh);
    }
}

void HexEditWidgetTest::tabMovesTheFocusBothWays() {
    SPage page;
    QTest::keyClick(page.view, Qt::Key_Tab);
    QVERIFY(page.after->hasFocus());
    page.view->setFocus();
    // Qt reports Shift+Tab as a key of its own, Backtab, so that is what has to be sent to go
    // back.
    QTest::keyClick(page.view, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(page.before->hasFocus());
    // Ctrl changes none of the view's keys, Tab included.
    page.view->setFocus();
    QTest::keyClick(page.view, Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(page.after->hasFocus());
}

void HexEditWidgetTest::copyPutsTextAndBinaryDataOnTheClipboard() {
    SPage page;
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(page.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));  // no selection: left alone

    // The range is inclusive: 0x0E to 0x21 is 20 bytes, two from the first row, a full second row
    // and two from the third.
    page.view->SetSelection(0x0E, 0x21, false, true);
    QTest::keyClick(page.view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // The lines follow the view's rows here: the 14 bytes missing before 0x0E take three
    // characters each, 14 x 3 = 42 spaces, so that 0E stands in its own column.
    QCOMPARE(mime->text(), QString(42, ' ') + "0E 0F\n10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\n20 21\n");
    // The block starts with its length in four bytes, lowest first: 20 is 14 00 00 00. The size is
    // passed along with the literal because the array would otherwise end at the first zero byte.
    QByteArray binary("\x14\x00\x00\x00", 4);
    for (char byte = 0x0E; byte <= 0x21; ++byte) binary.append(byte);
    QCOMPARE(mime->data(hexedit::BINARY_DATA_MIME), binary);

    // These 17 bytes are expected without padding: the lines count from the selection's first
    // byte, so sixteen stand on the first line and 1E alone on the second.
    page.view->SetSelection(0x0E, 0x1E, false, true);
    page.view->CopySelection();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D\n1E\n"));
}

void HexEditWidgetTest::editShortcutsReachTheViewBeforeItsParent() {
    SPage page;
    QAction selectAll(&page.window);
    selectAll.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // The action belongs to the window, so its shortcut competes with the key the focused view
    // wants. Qt first offers such a key to the focused widget as a shortcut override, and the view
    // has to claim it there to get the key press.
    page.window.addAction(&selectAll);
    QSignalSpy stolen(&selectAll, &QAction::triggered);
    QTest::keyClick(page.view, Qt::Key_A, Qt::ControlModifier);
    // The spy shows that the window's action did not fire, and the selection below that the view
    // handled the key itself, over all 256 bytes.
    QCOMPARE(stolen.count(), 0);
    QCOMPARE(page.State().SelBegin(), 0U);
    QCOMPARE(page.State().SelEnd(), 255U);
    QCOMPARE(page.State().Data()[1], 1);  // Ctrl+A typed no digit
}

void HexEditWidgetTest::pasteWritesWhatFitsBeforeTheEnd() {
    SPage page;
    QSignalSpy changed(page.view, &CHexEditWidget::changed);
    // The header announces ten bytes and ten follow, but from 252 there is room for four. The rest
    // must be dropped without growing the buffer.
    PutBinaryData(QByteArray("\x0A\x00\x00\x00", 4) + QByteArray(10, '\xEE'));
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, page.At(252, true));
    QTest::keyClick(page.view, Qt::Key_V, Qt::ControlModifier);
    // The byte before the caret shows that the block starts at the caret and is not shifted back
    // to fit.
    QCOMPARE(page.view->Data()[251], 251);
    for (std::uint32_t i = 252; i < 256; ++i) QCOMPARE(page.view->Data()[i], 0xEE);
    QCOMPARE(page.State().SelBegin(), 252U);
    QCOMPARE(page.State().SelEnd(), 255U);
    // The caret ends on the second digit of the last byte written, not past the end, where there
    // is no byte to stand on.
    QCOMPARE(page.State().CaretAddress(), 255U);
    QVERIFY(!page.State().CaretHighNibble());
    // The whole paste counts as one change, not one for each byte.
    QCOMPARE(changed.count(), 1);

    // Read-only, or only text on the clipboard: nothing.
    page.view->SetReadOnly(true, false);
    // The clipboard still holds the binary block here, so it is the read-only state alone that
    // keeps this paste from writing.
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, page.At(0, true));
    QTest::keyClick(page.view, Qt::Key_V, Qt::ControlModifier);
    page.view->SetReadOnly(false, false);
    QGuiApplication::clipboard()->setText("EE EE");
    QTest::keyClick(page.view, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(page.view->Data()[0], 0);
    // The count is still the one from the first paste: a refused paste must not report a change.
    QCOMPARE(changed.count(), 1);
}

void HexEditWidgetTest::contextMenuGreysWhatCannotBeDone() {
    struct Case {
        bool binaryOnClipboard;
        bool readOnly;
        bool selection;
        bool copyEnabled;
        bool pasteEnabled;
        bool fillEnabled;
    };
    // Copy follows the selection. Paste needs a binary block on the clipboard and a view that can
    // be written. Fill needs just the latter: the second case offers it without a selection.
    const Case cases[] = {
        {false, false, true, true, false, true},  // text only: no paste
        {true, false, false, false, true, true},
        {true, true, true, true, false, false},
    };
    for (const auto& c : cases) {
        // A new page for each case starts with an empty probe, so a menu left from the case before
        // cannot pass for this one.
        SPage page;
        if (c.binaryOnClipboard) {
            PutBinaryData(QByteArray("\x01\x00\x00\x00\x42", 5));
        } else {
            QGuiApplication::clipboard()->setText("42");
        }
        page.view->SetReadOnly(c.readOnly, false);
        if (c.selection) page.view->SetSelection(10, 20, false, true);
        page.ContextMenu(QContextMenuEvent::Mouse, page.At(15, false));
        QVERIFY(page.view->menu);
        // The entries stay in the menu in the same order even when they are disabled; only their
        // state differs.
        QCOMPARE(page.view->menu->texts, QStringList({"Copy", "Paste", "Fill\u2026"}));
        QCOMPARE(page.view->menu->copyEnabled, c.copyEnabled);
        QCOMPARE(page.view->menu->pasteEnabled, c.pasteEnabled);
        QCOMPARE(page.view->menu->fillEnabled, c.fillEnabled);
    }
}

void HexEditWidgetTest::keyboardContextMenuShowsAtTheTextCorner() {
    SPage page;
    page.view->SetSelection(30, 40, false, true);
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, page.At(70, false));
    // The click has put the caret on 70 and dropped the selection, so it is set again. Caret and
    // selection are now apart, and the checks below can tell whether the menu moved either of
    // them.
    page.view->SetSelection(30, 40, false, true);
    page.ContextMenu(QContextMenuEvent::Keyboard, QPoint(300, 300));
    QVERIFY(page.view->menu);
    // The point (300, 300) sent with the event is ignored: the menu opens at the corner of the
    // text area, inside the inset of 5.
    QCOMPARE(page.view->menu->shownAt, page.Viewport()->mapToGlobal(QPoint(5, 5)));
    QCOMPARE(page.State().SelBegin(), 30U);
    QCOMPARE(page.State().SelEnd(), 40U);
    QCOMPARE(page.State().CaretAddress(), 70U);
    QVERIFY(!page.State().CaretHighNibble());
}

void HexEditWidgetTest::scrollBarsFollowTheLayout() {
    // 4096 bytes need the vertical bar; beside it the page's 747 pixels of content no longer fit.
    SPage page(4096);
    QScrollBar* vertical = page.view->verticalScrollBar();
    QScrollBar* horizontal = page.view->horizontalScrollBar();
    // The bars are brought up to date by a posted request, not within the call that loads the
    // bytes, so their visibility is polled for.
    QTRY_VERIFY(vertical->isVisible() && horizontal->isVisible());
    const hexedit::CHexLayout& layout = page.State().Layout();
    // The viewport shrinks when the bars appear, and the layout has to be computed from that
    // smaller size. Otherwise the maxima below would belong to the page without bars.
    QCOMPARE(layout.textRect.right, page.Viewport()->width() - hexedit::TEXT_INSET);
    QCOMPARE(layout.textRect.bottom, page.Viewport()->height() - hexedit::TEXT_INSET);
    QCOMPARE(vertical->maximum(), static_cast<int>(layout.maxTopRow));
    QCOMPARE(vertical->pageStep(), static_cast<int>(layout.fullRows));
    QCOMPARE(horizontal->maximum(), static_cast<int>(layout.maxHOffset));

    vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // One page step moves by the full rows, leaving out the partial one, so a row cut at the
    // bottom edge is shown whole at the top of the next page.
    QCOMPARE(page.State().TopRow(), layout.fullRows);
    vertical->triggerAction(QAbstractSlider::SliderToMinimum);  // a request the view ignores
    QCOMPARE(page.State().TopRow(), layout.fullRows);
    // Qt has moved the slider for the ignored request, so the view has to set it back, or the bar
    // and the text would disagree.
    QCOMPARE(vertical->value(), static_cast<int>(layout.fullRows));
    horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One step is one cell of 11 pixels, cut to the largest offset when less than a cell is
    // hidden.
    QCOMPARE(page.State().HOffset(), std::min<std::uint32_t>(11, layout.maxHOffset));

    page.Load(256);
    // 256 bytes are 16 rows and fit the height. Without the vertical bar the 747 pixels of content
    // fit the width again, so the horizontal bar goes as well.
    QTRY_VERIFY(!vertical->isVisible() && !horizontal->isVisible());
    QCOMPARE(page.State().Layout().textRect.right, page.Viewport()->width() - hexedit::TEXT_INSET);
}

void HexEditWidgetTest::wheelScrollsWholeNotches() {
    // Each case starts from row 10 and a notch is one row: 240 is two notches up and gives 8, -120
    // is one down and gives 11. Half a notch, 60, does not scroll. It stands last, so that no
    // remainder can reach another case.
    const std::pair<int, std::uint32_t> cases[] = {{240, 8}, {-120, 11}, {60, 10}};
    SPage page(4096);
    for (const auto& [delta, topRow] : cases) {
        // Thirty notches up are far more than the rows scrolled so far, so this returns to the top
        // and checks that the view stops at row 0.
        page.Wheel(+30 * 120);
        QCOMPARE(page.State().TopRow(), 0U);
        page.Wheel(-10 * 120);
        page.Wheel(delta);
        QCOMPARE(page.State().TopRow(), topRow);
        QCOMPARE(page.view->verticalScrollBar()->value(), static_cast<int>(topRow));
    }
}

void HexEditWidgetTest::dragBelowTheTextKeepsScrollingWithThePointerStill() {
    SPage page(4096);
    const hexedit::CRect text = page.State().Layout().textRect;
    QTest::mousePress(page.Viewport(), Qt::LeftButton, {}, page.At(5, true));
    QTest::mouseMove(page.Viewport(), QPoint(100, text.bottom + 39));
    QVERIFY(page.State().AutoScrollActive());
    // The pointer is 39 pixels below the text area, and at this distance the scrolling runs at a
    // delay of 1.
    QCOMPARE(page.State().ScrollDelay(), std::uint16_t{1});
    const std::uint32_t firstEnd = page.State().SelEnd();
    // No further mouse event is sent: the event loop run by this wait lets the timer do the
    // scrolling, as with a pointer held still.
    QTRY_VERIFY(page.State().TopRow() >= 3);
    // The selection's end follows the row under the pointer, so three rows of scrolling add at
    // least 3 x 16 = 48 bytes, while its start stays at the byte pressed.
    QVERIFY(page.State().SelEnd() >= firstEnd + 3 * 16);
    QCOMPARE(page.State().SelBegin(), 5U);

    QTest::mouseMove(page.Viewport(), QPoint(100, text.top + 30));
    QVERIFY(!page.State().AutoScrollActive());
    const std::uint32_t stoppedAt = page.State().TopRow();
    // The wait gives a timer that was left running the time to scroll on, which the comparison
    // below would show.
    QTest::qWait(50);
    QCOMPARE(page.State().TopRow(), stoppedAt);
    QTest::mouseRelease(page.Viewport(), Qt::LeftButton, {}, QPoint(100, text.top + 30));
}

void HexEditWidgetTest::emptyViewIsPlainGrey() {
    SPage page;
    // The selection is there to be lost: if it outlived the data, its colour would show in the
    // picture.
    page.view->SetSelection(3, 9, false, true);
    // A null pointer counts as no data whatever length comes with it. The view must not read 100
    // bytes from it.
    page.view->SetData(nullptr, 100, true);
    const QImage shown = page.Viewport()->grab().toImage();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, y) != hexedit::colBackground) QFAIL(qPrintable(QString("pixel %1, %2").arg(x).arg(y)));
    }
}

void HexEditWidgetTest::selectionFillFollowsTheFocus() {
    SPage page;
    // The range runs over 0x11, so the space after byte 0x10 lies between two selected bytes and
    // is filled. It carries no glyph, so its middle shows the fill colour alone.
    page.view->SetSelection(0x10, 0x12, false, true);
    const hexedit::CHexLayout& layout = page.State().Layout();
    // The middle of the space after byte 0x10, one row down.
    const QPoint space(layout.textRect.left + layout.hexX + layout.charWidth * 2 + layout.charWidth / 2,
                       layout.textRect.top + layout.charHeight + layout.charHeight / 2);
    QCOMPARE(page.Viewport()->grab().toImage().pixelColor(space), page.view->palette().color(QPalette::Highlight));
    page.after->setFocus();
    // Without the focus the selection stays visible but changes from the highlight to the button
    // colour of the palette.
    QCOMPARE(page.Viewport()->grab().toImage().pixelColor(space), page.view->palette().color(QPalette::Button));
    // Outside the selection the hex band shows.
    const QPoint unselected(space.x() + 3 * 3 * layout.charWidth, space.y());
    // The point is three bytes of three cells further right, in the space after byte 0x13, just
    // past the selection's last byte at 0x12.
    QCOMPARE(page.Viewport()->grab().toImage().pixelColor(unselected), hexedit::colHexBk);
}

void HexEditWidgetTest::longAddressIsCutByItsBand() {
    // Addresses from 0x10000 take five digits, but the view is set to four. The extra 0x100 bytes
    // give 16 rows with such addresses.
    SPage page(0x10000 + 0x100);
    page.view->SetSelection(0x10000, 0x10000, true, true);
    // With the focus elsewhere no caret block is painted into the picture.
    page.after->setFocus();
    const hexedit::CHexLayout& layout = page.State().Layout();
    // The row is counted from the top row shown. The subtraction is unsigned, so it relies on the
    // selection above having scrolled row 4096 into view.
    const std::uint32_t row = 0x10000 / 16 - page.State().TopRow();
    const QImage shown = page.Viewport()->grab().toImage();
    // Between the four-digit band and the hex column: no part of the fifth digit.
    const int gapLeft = layout.textRect.left + layout.addressWidth - hexedit::COLUMN_GAP;
    const int top = layout.textRect.top + static_cast<int>(row) * layout.charHeight;
    for (int y = top; y < top + layout.charHeight; ++y) {
        for (int x = gapLeft; x < gapLeft + hexedit::COLUMN_GAP; ++x)
            QCOMPARE(shown.pixelColor(x, y), hexedit::colBackground);
    }
    // The band itself carries the digits.
    bool red = false;
    // This keeps the check above from passing merely because no address was painted: one line
    // through the middle of the row must meet a pixel with a red part above 200.
    for (int x = layout.textRect.left; x < gapLeft; ++x)
        red = red || shown.pixelColor(x, top + layout.charHeight / 2).red() > 200;
    QVERIFY(red);
}

void HexEditWidgetTest::caretIsAnInvertedBlockOnlyWithTheFocus() {
    SPage page;
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, page.At(17, false));
    // The expected block is computed for address 17, the second byte of the second row, with the
    // scroll position the view has now.
    const auto expected = page.State().Layout().CaretBlock(17, false, page.State().TopRow(), page.State().HOffset());
    QVERIFY(expected);
    const std::optional<QRect> caret = page.view->CaretRect();
    QVERIFY(caret);
    // The layout gives left, top, right and bottom edges, QRect wants a width and a height.
    // Passing the right edge as a width would only agree at the left border.
    QCOMPARE(*caret, QRect(expected->left, expected->top, expected->Width(), expected->Height()));
    // Its top row lies above the digit's glyph, on the hex band, inverted.
    const QColor inverted(255 - hexedit::colHexBk.red(), 255 - hexedit::colHexBk.green(), 255 - hexedit::colHexBk.blue());
    QCOMPARE(page.Viewport()->grab().toImage().pixelColor(caret->topLeft()), inverted);
    page.after->setFocus();
    // The view reports no caret at all once it has lost the focus, rather than one that is merely
    // not painted.
    QVERIFY(!page.view->CaretRect());
}

void HexEditWidgetTest::randomInputKeepsTheInvariants() {
    SPage page(700);
    // The seed is fixed, so each run makes the same choices and the step number in a failure
    // message can be found again. The short waits for the scroll timer may still differ between
    // runs.
    QRandomGenerator random(7);
    const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End,
                            Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_A, Qt::Key_5, Qt::Key_G, Qt::Key_Backspace};
    // This follows the length last loaded. Typing and pasting overwrite bytes and must not change
    // it, which the check on Length() confirms.
    std::uint32_t length = 700;
    for (int step = 0; step < 1500; ++step) {
        // The points reach up to 20 pixels beyond the view on each side, so clicks and drags also
        // hit the insets, the empty area below the data and places outside.
        const QPoint p(random.bounded(-20, VIEW_WIDTH + 20), random.bounded(-20, VIEW_HEIGHT + 20));
        switch (random.bounded(8)) {
        case 0:
        case 1: {
            const Qt::KeyboardModifiers shift = random.bounded(3) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
            QTest::keyClick(page.view, keys[random.bounded(static_cast<int>(std::size(keys)))], shift);
            break;
        }
        case 2: QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, p); break;
        case 3:
            // The drag starts on the first byte of the top row, which is in view wherever the
            // steps before have scrolled to.
            QTest::mousePress(page.Viewport(), Qt::LeftButton, {}, page.At(page.State().TopRow() * 16, true));
            QTest::mouseMove(page.Viewport(), p);
            // A pointer outside the text area starts the automatic scrolling, and these few
            // milliseconds let its timer fire in some of the drags.
            QTest::qWait(random.bounded(3));
            QTest::mouseRelease(page.Viewport(), Qt::LeftButton, {}, p);
            break;
        case 4: page.Wheel(random.bounded(-400, 400)); break;
        case 5:
            QTest::keyClick(page.view, random.bounded(2) == 0 ? Qt::Key_C : Qt::Key_V, Qt::ControlModifier);
            break;
        case 6: QTest::mouseDClick(page.Viewport(), Qt::LeftButton, {}, p); break;
        default:
            // New data comes in about one step of eighty: one of the eight choices, then one in
            // ten. The length is 1 to 2999, never 0, so the check that the caret is below the
            // length can hold at each step. Shorter data than before makes the view pull in old
            // positions.
            if (random.bounded(10) == 0) {
                length = random.bounded(1, 3000);
                page.Load(length);
            }
            break;
        }
        const auto& state = page.State();
        // A position is either the marker for none or a byte that exists. A stale value from
        // longer data would fail here.
        const auto inside = [&](std::uint32_t position) { return position == NO_POSITION || position < length; };
        QCOMPARE(state.Length(), length);
        QVERIFY2(state.CaretAddress() < length, qPrintable(QString("step %1").arg(step)));
        QVERIFY(inside(state.SelBegin()) && inside(state.SelEnd()));
        // The order of the two ends is required only while there is a selection, since without one
        // they hold the marker.
        QVERIFY(!state.HasSelection() || state.SelBegin() <= state.SelEnd());
        QVERIFY(inside(state.DragAnchor()));
        QVERIFY(state.TopRow() <= state.Layout().maxTopRow);
    }
}


void HexEditWidgetTest::screenReaderHearsCaretByteAndSelection() {
    support::AccessibleEventSpy spy;
    SPage page;
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(page.view);
    QVERIFY(view);
    // The line edits get names so that the list of unnamed controls can only be filled by the view
    // and its own parts.
    page.before->setAccessibleName("Before");
    page.after->setAccessibleName("After");
    QCOMPARE(support::UnnamedControls(&page.window), QStringList());
    QCOMPARE(view->text(QAccessible::Name), QString("Hex editor"));
    const auto value = [view] { return view->text(QAccessible::Value); };
    // A missing text interface gives an empty string, so the comparison fails with a message
    // instead of the test crashing.
    const auto shown = [view] {
        QAccessibleTextInterface* text = view->textInterface();
        return text ? text->text(0, text->characterCount()) : QString();
    };
    // The platform drops accessibility events where it has no screen-reader bridge (offscreen), so what
    // the view tells comes from its own signal, sent with each event.
    QSignalSpy told(page.view, &CHexEditWidget::spokenTextChanged);
    const auto heard = [&told] { return told.count(); };

    // Announcements come with a delay. The ones caused by showing the page have to be out before
    // the list is cleared, or they would be counted with the click.
    QTest::qWait(HEARD_WITHIN_MS);
    told.clear();
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, page.At(0x10, true));
    QCOMPARE(value(), QString("Address 0x0010, byte 10, first digit"));
    QCOMPARE(shown(), value());
    // The value is up to date at once, but the signal follows later, so it is polled for.
    QTRY_COMPARE(heard(), 1);
    QCOMPARE(told.front().front().toString(), value());

    // A typed digit changes the byte under the caret, and the caret goes on to its second digit; the
    // second digit finishes the byte, which is told with the next one.
    QTest::keyClick(page.view, Qt::Key_A);
    // The A replaces the high digit of 10 and keeps the low one: A0 until the second digit is
    // typed.
    QCOMPARE(value(), QString("Address 0x0010, byte A0, second digit"));
    QTest::keyClick(page.view, Qt::Key_5);
    QCOMPARE(value(), QString("Typed A5 at 0x0010. Address 0x0011, byte 11, first digit"));
    // Only the last announcement is compared, because the one for the first digit may have been
    // replaced by the one for the second before it was told.
    QTRY_COMPARE(told.back().front().toString(), value());

    QTest::keyClick(page.view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(page.view, Qt::Key_Right, Qt::ShiftModifier);
    // The first Right only reaches the second digit of 0x11, the second one goes on to 0x12, so
    // two bytes are selected. The text about the typed byte is gone after the moves.
    QCOMPARE(value(), QString("Address 0x0012, byte 12, first digit, selected 0x0011 to 0x0012, 2 bytes"));

    // What says nothing new is not said again.
    QTest::keyClick(page.view, Qt::Key_Home);
    QTRY_COMPARE(told.back().front().toString(), QString("Address 0x0000, byte 00, first digit"));
    QTest::qWait(HEARD_WITHIN_MS);
    told.clear();
    QTest::keyClick(page.view, Qt::Key_Home);
    QTest::qWait(HEARD_WITHIN_MS);
    // The second Home leaves the caret where it is, so the text is the same and must not be told
    // again.
    QCOMPARE(heard(), 0);

    // A byte typed before new bytes came is no news about them.
    QTest::keyClicks(page.view, "5a");
    // Only the beginning is compared here, as the rest tells of the next byte.
    QVERIFY(value().startsWith("Typed 5A at 0x0000."));
    page.Load(256);
    // Loading puts the caret back on the first byte and forgets the typed one, although the new
    // data also has a byte at 0x0000.
    QCOMPARE(value(), QString("Address 0x0000, byte 00, first digit"));
}

void HexEditWidgetTest::textInterfaceReadsTheWholeSpokenText() {
    SPage page;
    // The second digit of 0x3F is chosen so that the reader's caret has to be one further than the
    // start of the byte's text.
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, page.At(0x3F, false));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(page.view);
    QAccessibleTextInterface* text = view->textInterface();
    QVERIFY(text);
    const QString spoken = page.view->SpokenText();
    QCOMPARE(spoken, QString("Address 0x003F, byte 3F, second digit"));
    QCOMPARE(text->characterCount(), spoken.size());
    QCOMPARE(text->text(0, text->characterCount()), spoken);
    // A reader speaks the text run by run and line by line: every run and the line hold all of it.
    for (int offset = 0; offset < spoken.size(); ++offset) {
        // Both ends start at -1, which is no valid offset, so a call that leaves them unset fails
        // the comparison.
        int start = -1;
        int end = -1;
        text->attributes(offset, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(0, int(spoken.size())));
        // The whole text counts as one line, so asking for the line at any offset must give all of
        // it.
        QCOMPARE(text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end), spoken);
    }
    // The reader's caret is on the digit the view's caret is on: the F of 3F.
    QCOMPARE(text->cursorPosition(), spoken.lastIndexOf("3F") + 1);
    // The value numbers the digits, two to a byte: 0x3F is 63, and its second digit is 63 * 2 + 1
    // = 127.
    QCOMPARE(view->valueInterface()->currentValue().toUInt(), 0x3FU * 2 + 1);
}

namespace {

// What the view told, as a screen reader is handed it.
struct SToldEvent {
    // The caret is filled in for caret events and the value for value events; in other events they
    // keep -1 and an invalid variant.
    QAccessible::Event type;
    int caret = -1;
    QVariant value;
};

// The handler is a plain function and can carry no state, so the list lives here and outlasts a
// test. A test has to clear it before it counts.
QList<SToldEvent>& ToldEvents() {
    static QList<SToldEvent> events;
    return events;
}

// The fields are copied out of the event, so that nothing refers to it after the call. Each cast
// relies on the type test before it, as Qt uses these event classes for the two types.
void RecordTold(QAccessibleEvent* event) {
    SToldEvent told{event->type(), -1, {}};
    if (event->type() == QAccessible::TextCaretMoved)
        told.caret = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
    if (event->type() == QAccessible::ValueChanged) told.value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
    ToldEvents().append(told);
}

int CountTold(QAccessible::Event type) {
    return static_cast<int>(
        std::count_if(ToldEvents().begin(), ToldEvents().end(), [type](const SToldEvent& e) { return e.type == type; }));
}

// Where the reader's caret and value say the view's caret is, as last told.
std::pair<int, QVariant> LastTold() {
    // Later events overwrite earlier ones, and caret and value are tracked apart since they come
    // in separate events. With none told, the result is -1 and an invalid value.
    std::pair<int, QVariant> last{-1, {}};
    for (const SToldEvent& e : ToldEvents()) {
        if (e.type == QAccessible::TextCaretMoved) last.first = e.caret;
        if (e.type == QAccessible::ValueChanged) last.second = e.value;
    }
    return last;
}

}  // namespace

void HexEditWidgetTest::everyCaretMoveIsToldWithTheReadersCaretAndValue() {
    // The handler stays in place beyond this test's objects, so it is taken out again at the end.
    dialogs::SetAnnouncementHandler(&RecordTold);
    // 0x1000 bytes are 256 rows, more than the view shows, so Page Down and Page Up have room to
    // move the caret.
    SPage page(0x1000);
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, page.At(0x10, true));
    QTest::qWait(HEARD_WITHIN_MS);
    // The order matters, as each key has to move the caret from where the one before left it: Down
    // comes before Up, End before Home, and Page Down before Page Up. C is not a command here but
    // a hex digit, and typing it moves the caret on by one.
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Right, Qt::NoModifier}, {Qt::Key_Right, Qt::NoModifier},    {Qt::Key_Down, Qt::NoModifier},
        {Qt::Key_Left, Qt::NoModifier},  {Qt::Key_Up, Qt::NoModifier},       {Qt::Key_End, Qt::NoModifier},
        {Qt::Key_Home, Qt::NoModifier},  {Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_Right, Qt::ShiftModifier},
        {Qt::Key_C, Qt::NoModifier},     {Qt::Key_PageUp, Qt::NoModifier},
    };
    std::uint32_t before = page.view->CaretDigit();
    for (const auto& [key, modifiers] : keys) {
        ToldEvents().clear();
        QTest::keyClick(page.view, static_cast<Qt::Key>(key), modifiers);
        const std::uint32_t digit = page.view->CaretDigit();
        // A key that did not move the caret would make the wait below pointless, so it is reported
        // by name here.
        QVERIFY2(digit != before, qPrintable(QKeySequence(key | modifiers).toString()));
        before = digit;
        // Exactly one value event is expected for one key, although the caret and the value are
        // told separately.
        QTRY_VERIFY(CountTold(QAccessible::ValueChanged) == 1);
        const auto [caret, value] = LastTold();
        QCOMPARE(caret, page.view->SpokenCaret());
        QCOMPARE(value.toUInt(), digit);
        // This ties the number told to the view's own state: the first digit of byte 0x11 is 34,
        // its second 35.
        QCOMPARE(digit, page.State().CaretAddress() * 2 + (page.State().CaretHighNibble() ? 0 : 1));
        // The wait keeps the keys apart, so that the next one is not told together with this one.
        QTest::qWait(HEARD_WITHIN_MS);
    }
    dialogs::SetAnnouncementHandler(nullptr);
}

void HexEditWidgetTest::aHeldKeyIsToldWhereTheCaretStops() {
    dialogs::SetAnnouncementHandler(&RecordTold);
    SPage page;
    QTest::mouseClick(page.Viewport(), Qt::LeftButton, {}, page.At(0x00, true));
    QTest::qWait(HEARD_WITHIN_MS);
    ToldEvents().clear();
    // Thirty repeats of a held key, each handled before the next comes, as they arrive faster than anyone
    // could listen to them.
    for (int i = 0; i < 30; ++i) QTest::keyClick(page.view, Qt::Key_Right);
    QTest::qWait(HEARD_WITHIN_MS);
    // The thirty moves are told as one: only the place where the caret comes to rest is worth
    // hearing.
    QCOMPARE(CountTold(QAccessible::ValueChanged), 1);
    // From digit 0, thirty steps lead to digit 30, the first digit of byte 0x0F. An earlier number
    // would mean that a place passed on the way was told instead.
    QCOMPARE(LastTold().second.toUInt(), 30U);
    QCOMPARE(CountTold(QAccessible::TextCaretMoved), 1);
    dialogs::SetAnnouncementHandler(nullptr);
}

// This defines main with a QApplication, which the widgets need. The include after it brings in
// the generated code for the test class, needed here because the class is declared in a source
// file and not in a header.
QTEST_MAIN(HexEditWidgetTest)
#include "hex_edit_widget_test.moc"
