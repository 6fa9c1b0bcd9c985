#include "hexedit/ui/hex_edit_widget.h"

// Project
#include "hexedit/hex_spoken_text.h"
#include "hexedit/ui/fill_dialog.h"
#include "hexedit/ui/hex_edit_accessible.h"
#include "common/ui/announce.h"

// Qt
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

// Standard
#include <algorithm>
#include <cctype>
#include <climits>
#include <utility>

namespace hexedit {

namespace {

// The font's cell is 22 pixels high, as the view was laid out for; fontconfig serves Liberation Mono.
constexpr int FONT_PIXEL_SIZE = 19;
constexpr int AUTO_SCROLL_PERIOD_MS = 5;
// A key held down repeats some 30 times a second; a listener follows a few words five times a second.
constexpr int ANNOUNCE_PACE_MS = 200;

QFont ViewFont() {
    QFont font;
    font.setFamily(QStringLiteral("Courier New"));
    font.setPixelSize(FONT_PIXEL_SIZE);
    font.setBold(true);
    return font;
}

// A character outside Latin-1 becomes 0, which is no digit. The cast to unsigned char keeps
// characters from 0x80 up from reaching isxdigit as negative values, for which it is undefined.
bool IsHexDigit(const QString& text) {
    return text.size() == 1 && std::isxdigit(static_cast<unsigned char>(text.front().toLatin1())) != 0;
}

CPoint ToPoint(const QPointF& position) {
    const QPoint p = position.toPoint();
    return {p.x(), p.y()};
}

// Tab is not listed because event() catches it first and sends EKey::Tab itself.
EKey ToKey(int key) {
    switch (key) {
    case Qt::Key_PageUp: return EKey::PageUp;
    case Qt::Key_PageDown: return EKey::PageDown;
    case Qt::Key_End: return EKey::End;
    case Qt::Key_Home: return EKey::Home;
    case Qt::Key_Left: return EKey::Left;
    case Qt::Key_Up: return EKey::Up;
    case Qt::Key_Right: return EKey::Right;
    case Qt::Key_Down: return EKey::Down;
    default: return EKey::Other;
    }
}

EScrollRequest ToRequest(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return EScrollRequest::LineBack;
    case QAbstractSlider::SliderSingleStepAdd: return EScrollRequest::LineForward;
    case QAbstractSlider::SliderPageStepSub: return EScrollRequest::PageBack;
    case QAbstractSlider::SliderPageStepAdd: return EScrollRequest::PageForward;
    case QAbstractSlider::SliderMove: return EScrollRequest::Track;
    default: return EScrollRequest::Other;
    }
}

QRect ToQRect(const CRect& rect) {
    return {rect.left, rect.top, rect.Width(), rect.Height()};
}

// A QScrollBar counts in int, so larger settings are capped: 3000000000 becomes 2147483647 instead
// of turning negative. The range goes first because setValue clamps to the range in force.
void ApplyScrollBar(QScrollBar& bar, const SScrollBar& setting) {
    bar.setRange(0, static_cast<int>(std::min<std::uint32_t>(setting.maximum, INT_MAX)));
    bar.setPageStep(static_cast<int>(std::min<std::uint32_t>(setting.page, INT_MAX)));
    bar.setSingleStep(1);
    bar.setValue(static_cast<int>(std::min<std::uint32_t>(setting.position, INT_MAX)));
}

}  // namespace

CHexEditWidget::CHexEditWidget(QWidget* parent)
    : QAbstractScrollArea(parent), m_model(*this), m_glyphs(ViewFont()) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&CHexEditAccessible::Factory);
        return true;
    }();
    (void)accessibleInstalled;
    m_model.SetCellSize(m_glyphs.CellWidth(), m_glyphs.CellHeight());

    const QPalette colours = palette();
    m_selectionFocused = {colours.color(QPalette::Highlight), colours.color(QPalette::HighlightedText)};
    m_selectionUnfocused = {colours.color(QPalette::Button), colours.color(QPalette::WindowText)};

    // Every pixel is painted from the picture: erasing first would only flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    // A click takes the focus through the model's button rule, a right click does not.
    setFocusPolicy(Qt::TabFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollBarAction(true, action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollBarAction(false, action); });
    connect(&m_caretBlink, &QTimer::timeout, this, &CHexEditWidget::ToggleCaretBlink);
    m_announceTimer.setSingleShot(true);
    connect(&m_announceTimer, &QTimer::timeout, this, &CHexEditWidget::Announce);
}

CHexEditWidget::~CHexEditWidget() = default;

void CHexEditWidget::SetData(const std::uint8_t* bytes, std::uint32_t count, bool redraw) {
    m_typedAddress = NO_POSITION;
    m_model.SetData(bytes, count, redraw);
}

void CHexEditWidget::SetBytesPerRow(std::uint32_t count, bool autoFit, bool redraw) {
    m_model.SetBytesPerRow(count, autoFit, redraw);
}

void CHexEditWidget::SetShowAddress(bool show, bool redraw) {
    m_model.SetShowAddress(show, redraw);
}

void CHexEditWidget::SetShowAscii(bool show, bool redraw) {
    m_model.SetShowAscii(show, redraw);
}

void CHexEditWidget::SetAddressDigits(std::uint8_t digits, bool redraw) {
    m_model.SetAddressDigits(digits, redraw);
}

void CHexEditWidget::SetReadOnly(bool readOnly, bool redraw) {
    m_model.SetReadOnly(readOnly, redraw);
}

void CHexEditWidget::SetSelection(std::uint32_t begin, std::uint32_t end, bool makeVisible, bool redraw) {
    m_model.SetSelection(begin, end, makeVisible, redraw);
}

// Without blocks to copy, the clipboard keeps what it holds. Otherwise the selection is offered in
// two forms: bytes that a hex view can paste, and text for other programs.
void CHexEditWidget::CopySelection() {
    const auto blocks = m_model.CopyBlocks();
    if (!blocks) return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(BINARY_DATA_MIME),
                  QByteArray(reinterpret_cast<const char*>(blocks->binary.data()),
                             static_cast<qsizetype>(blocks->binary.size())));
    mime->setText(QString::fromLatin1(blocks->text));
    // The clipboard takes ownership of the object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void CHexEditWidget::PasteClipboard() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // Text is never read: only bytes that a hex view copied can be pasted.
    if (mime == nullptr || !mime->hasFormat(QString::fromLatin1(BINARY_DATA_MIME))) return;
    // Tested after the format, so the beep sounds only when there was something to paste.
    if (m_model.ReadOnly()) {
        QApplication::beep();
        return;
    }
    const QByteArray block = mime->data(QString::fromLatin1(BINARY_DATA_MIME));
    // The span points into block's buffer, so block has to live until the call returns.
    m_model.PasteBlock(
        std::span(reinterpret_cast<const std::uint8_t*>(block.constData()), static_cast<std::size_t>(block.size())));
}

void CHexEditWidget::SelectAll() {
    m_model.SelectAll();
}

void CHexEditWidget::OnFill() {
    if (!m_model.HasData() || m_model.ReadOnly()) {
        QApplication::beep();
        return;
    }
    const bool selected = m_model.HasSelection();
    CFillDialog dialog(selected ? m_model.SelBegin() : 0, selected ? m_model.SelEnd() : m_model.Length() - 1,
                       m_model.Length(), m_fillValue, this);
    if (dialog.exec() != QDialog::Accepted) return;
    m_fillValue = dialog.Value();
    // The view may have turned read-only while the box was open.
    if (!m_model.Fill(m_fillValue)) QApplication::beep();
}

void CHexEditWidget::Undo() {
    StepHistory(false);
}

void CHexEditWidget::Redo() {
    StepHistory(true);
}

void CHexEditWidget::StepHistory(bool redo) {
    if (m_pHistory == nullptr) return;
    if (m_model.ReadOnly()) {
        QApplication::beep();
        return;
    }
    if (redo) {
        m_pHistory->Redo();
    } else {
        m_pHistory->Undo();
    }
}

void CHexEditWidget::ShowPlace(const SViewPlace& place) {
    m_model.ShowPlace(place);
}

std::span<const std::uint8_t> CHexEditWidget::Data() const {
    return m_model.Data();
}

const CHexEditBase& CHexEditWidget::State() const {
    return m_model;
}

int CHexEditWidget::WidthBesideScrollBar() const {
    // Laid out afresh: the model's layout is made only once the view has a size and data.
    CHexLayout layout;
    layout.RecalcLayout(m_glyphs.CellWidth(), m_glyphs.CellHeight(), 0, 0, m_model.Settings(), 0);
    return layout.contentWidth + 2 * TEXT_INSET + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

std::optional<QRect> CHexEditWidget::CaretRect() const {
    return m_caret;
}

SSpokenText CHexEditWidget::Spoken() const {
    const SViewSettings& settings = m_model.Settings();
    return hexedit::SpokenText({m_model.Data(), m_model.CaretAddress(), m_model.SelBegin(), m_model.SelEnd(),
                                settings.addressDigits, m_model.CaretHighNibble(), m_typedAddress});
}

QString CHexEditWidget::SpokenText() const {
    return QString::fromStdString(Spoken().text);
}

int CHexEditWidget::SpokenCaret() const {
    return static_cast<int>(Spoken().caret);
}

std::uint32_t CHexEditWidget::CaretDigit() const {
    return m_model.CaretAddress() * 2 + (m_model.CaretHighNibble() ? 0 : 1);
}

void CHexEditWidget::ScheduleAnnounce() {
    // Every caret move, selection step and typed digit comes through here: nothing is built unless a
    // screen reader listens.
    if (!dialogs::Announcing() || m_announceTimer.isActive()) return;
    const qint64 since = m_sinceAnnounced.isValid() ? m_sinceAnnounced.elapsed() : ANNOUNCE_PACE_MS;
    m_announceTimer.start(static_cast<int>(std::max<qint64>(0, ANNOUNCE_PACE_MS - since)));
}

void CHexEditWidget::Announce() {
    if (!dialogs::Announcing()) return;
    const SSpokenText now = Spoken();
    QString spoken = QString::fromStdString(now.text);
    const int caret = static_cast<int>(now.caret);
    const std::uint32_t digit = CaretDigit();
    if (spoken == m_strSpoken && caret == m_spokenCaret && digit == m_spokenDigit) return;
    m_sinceAnnounced.start();
    if (spoken != m_strSpoken) {
        QAccessibleTextUpdateEvent update(this, 0, m_strSpoken, spoken);
        dialogs::Announce(update);
    }
    m_strSpoken = std::move(spoken);
    m_spokenCaret = caret;
    QAccessibleTextCursorEvent moved(this, caret);
    dialogs::Announce(moved);
    if (digit != m_spokenDigit) {
        m_spokenDigit = digit;
        QAccessibleValueChangeEvent value(this, digit);
        dialogs::Announce(value);
    }
    emit spokenTextChanged(m_strSpoken);
}

void CHexEditWidget::OnExtendContextMenu(QMenu& /*menu*/) {}

bool CHexEditWidget::IsEditShortcut(const QKeyEvent& event) {
    const int key = event.key();
    return (event.modifiers() & Qt::ControlModifier) && (key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V ||
                                                         key == Qt::Key_Z || key == Qt::Key_Y);
}

bool CHexEditWidget::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Taken before any shortcut of the window around the view can claim them.
        if (IsEditShortcut(*key)) {
            if (event->type() == QEvent::KeyPress) {
                if (key->key() == Qt::Key_A) SelectAll();
                if (key->key() == Qt::Key_C) CopySelection();
                if (key->key() == Qt::Key_V) PasteClipboard();
                if (key->key() == Qt::Key_Z) StepHistory((key->modifiers() & Qt::ShiftModifier) != 0);
                if (key->key() == Qt::Key_Y) Redo();
            }
            event->accept();
            return true;
        }
        // QWidget moves the focus on Tab before keyPressEvent would see it; the view's key rule comes first.
        if (event->type() == QEvent::KeyPress && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            m_modifiers = key->modifiers();
            m_model.KeyDown(EKey::Tab);
            m_modifiers = Qt::NoModifier;
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CHexEditWidget::keyPressEvent(QKeyEvent* event) {
    const std::uint32_t address = m_model.CaretAddress();
    const bool secondDigit = !m_model.CaretHighNibble();
    m_typedAddress = NO_POSITION;
    m_changedByKey = false;
    m_modifiers = event->modifiers();
    m_model.KeyDown(ToKey(event->key()));
    // With Ctrl or Alt held a key types nothing.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        for (const QChar ch : event->text()) m_model.Character(ch.unicode());
        // A digit that a read-only view refuses is told, as a refused key elsewhere is.
        if (m_model.ReadOnly() && m_model.HasData() && IsHexDigit(event->text())) QApplication::beep();
    }
    if (m_changedByKey && secondDigit) {
        m_typedAddress = address;
        ScheduleAnnounce();
    }
    m_modifiers = Qt::NoModifier;
    // Every key is the view's, Enter and Escape included: none goes on to the dialog.
    event->accept();
}

void CHexEditWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_typedAddress = NO_POSITION;
    const int threshold = QApplication::startDragDistance();
    // Shift with a click selects, as Shift with a key does.
    m_modifiers = event->modifiers();
    m_model.ButtonDown(ToPoint(event->position()), threshold, threshold);
    m_modifiers = Qt::NoModifier;
}

void CHexEditWidget::mouseMoveEvent(QMouseEvent* event) {
    m_model.PointerMove(ToPoint(event->position()), (event->buttons() & Qt::LeftButton) != 0);
}

void CHexEditWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_model.ButtonUp();
}

void CHexEditWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_model.DoubleClick(ToPoint(event->position()));
}

// angleDelta counts eighths of a degree, usually 120 for one notch, and is positive when the wheel
// turns away from the user. Only the vertical part is used.
void CHexEditWidget::wheelEvent(QWheelEvent* event) {
    m_model.Wheel(event->angleDelta().y());
    event->accept();
}

void CHexEditWidget::focusInEvent(QFocusEvent* event) {
    // A pop-up menu takes the keyboard only for a while; the view keeps its caret and colours meanwhile.
    if (event->reason() != Qt::PopupFocusReason) m_model.FocusGained();
}

void CHexEditWidget::focusOutEvent(QFocusEvent* event) {
    if (event->reason() == Qt::PopupFocusReason) return;
    // The typed byte is news only while the caret is where the typing left it.
    m_typedAddress = NO_POSITION;
    m_model.FocusLost();
}

void CHexEditWidget::contextMenuEvent(QContextMenuEvent* event) {
    QPoint at;
    if (event->reason() == QContextMenuEvent::Keyboard) {
        at = viewport()->mapToGlobal(QPoint(TEXT_INSET, TEXT_INSET));
    } else {
        m_model.ContextMenuAt({event->pos().x(), event->pos().y()});
        at = event->globalPos();
    }
    QMenu menu(this);
    const bool editable = !m_model.ReadOnly() && m_model.HasData();
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    if (m_pHistory != nullptr) {
        undo = menu.addAction(QStringLiteral("Undo\tCtrl+Z"));
        undo->setEnabled(editable && m_pHistory->CanUndo());
        redo = menu.addAction(QStringLiteral("Redo\tCtrl+Shift+Z"));
        redo->setEnabled(editable && m_pHistory->CanRedo());
        menu.addSeparator();
    }
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    copy->setEnabled(m_model.HasSelection());
    QAction* paste = menu.addAction(QStringLiteral("Paste"));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    paste->setEnabled(!m_model.ReadOnly() && mime != nullptr &&
                      mime->hasFormat(QString::fromLatin1(BINARY_DATA_MIME)));
    QAction* fill = menu.addAction(QStringLiteral("Fill\u2026"));
    fill->setEnabled(editable);
    OnExtendContextMenu(menu);
    QAction* chosen = menu.exec(at);
    if (chosen == nullptr) return;
    if (chosen == undo) Undo();
    if (chosen == redo) Redo();
    if (chosen == copy) CopySelection();
    if (chosen == paste) PasteClipboard();
    if (chosen == fill) OnFill();
}

// Only the auto-scroll timer is handled here; other timer ids belong to the base class and must be
// passed on.
void CHexEditWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_autoScroll.timerId()) {
        m_model.AutoScrollTick();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// The view moves the bars, never the other way round: a bar's requests come through actionTriggered.
void CHexEditWidget::scrollContentsBy(int /*dx*/, int /*dy*/) {}

// Qt emits the action after moving the slider position but before taking it over as the value. The
// position read here is thus the requested one, and writing it back at the end decides where the
// bar stops: if row 500 is asked for and the model stays at 480, the thumb goes to 480.
void CHexEditWidget::OnScrollBarAction(bool vertical, int action) {
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    if (vertical) {
        m_model.VerticalScroll(ToRequest(action), bar->sliderPosition());
    } else {
        m_model.HorizontalScroll(ToRequest(action), bar->sliderPosition());
    }
    // A request that the view ignores, or clamps, leaves the thumb where the view is.
    bar->setSliderPosition(static_cast<int>(vertical ? m_model.TopRow() : m_model.HOffset()));
}

bool CHexEditWidget::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) FollowViewportSize();
    return QAbstractScrollArea::viewportEvent(event);
}

void CHexEditWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    FollowViewportSize();
}

// The viewport is the client area. Showing or hiding a scroll bar resizes it without a resize event that
// reaches the view, so the view also looks after changing its bars.
void CHexEditWidget::FollowViewportSize() {
    // One change of size can arrive by several routes: the viewport's event, the view's event and
    // SetScrollBars. The remembered size lets only the first lay out again. It is stored before
    // Resize, so a nested call with the same size returns here.
    if (viewport()->size() == m_laidOutSize) return;
    m_laidOutSize = viewport()->size();
    m_model.Resize(m_laidOutSize.width(), m_laidOutSize.height());
    Invalidate();
}

void CHexEditWidget::paintEvent(QPaintEvent* event) {
    // The fit is tested as well as the flag, because moving to a screen with another pixel ratio
    // changes the picture needed without a call to Invalidate.
    if (m_imageStale || !ImageFits()) RenderImage();
    QPainter painter(viewport());
    const qreal ratio = m_image.devicePixelRatio();
    const QRectF area(event->rect());
    // The event's area is in logical pixels, the source area in the picture's own. At a ratio of
    // 1.5, an area at 10,20 of 100 by 40 is read from 15,30 with 150 by 60.
    painter.drawImage(area, m_image, QRectF(area.topLeft() * ratio, area.size() * ratio));
    if (m_caret && m_caretOn) {
        // Inverts whatever lies under the block; the brush colour plays no part. The caret is
        // never drawn into m_image, so copying the picture again is enough to erase it.
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(*m_caret, Qt::black);
    }
}

void CHexEditWidget::RenderImage() {
    m_imageStale = false;
    // The picture's memory is kept from one drawing to the next and replaced only when size or
    // ratio differ.
    if (!ImageFits()) {
        // Drawn at the screen's pixels, so that the text is as sharp as the screen can show it.
        const qreal ratio = viewport()->devicePixelRatioF();
        m_image = QImage(viewport()->size() * ratio, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(ratio);
    }
    m_image.fill(colBackground);
    // Without data the plain background is the whole picture. A viewport with no area gives a null
    // image, which a QPainter cannot draw on.
    if (!m_model.HasData() || m_image.isNull()) return;

    const CHexLayout& layout = m_model.Layout();
    const SViewSettings& settings = m_model.Settings();
    const CRect& text = layout.textRect;
    // Scrolling sideways moves the left edge that all columns count from: with the text at 4 and
    // an offset of 30 they start at -26.
    const SRowsInView rows{layout, m_model.Data(), m_model.TopRow(), text.left - static_cast<int>(m_model.HOffset())};
    QPainter painter(&m_image);
    // Keeps columns that are scrolled partly out of view from spilling over the border, with two
    // pixels to spare on either side.
    painter.setClipRect(QRect(text.left - 2, text.top, text.Width() + 4, text.Height()));
    if (settings.showAddress) m_addressColumn.Paint(painter, rows, settings.addressDigits);
    m_hexColumn.Paint(painter, rows, m_model.SelBegin(), m_model.SelEnd(),
                      hasFocus() ? m_selectionFocused : m_selectionUnfocused);
    if (settings.showAscii) m_asciiColumn.Paint(painter, rows);
}

// Uses the same multiplication as RenderImage, so both round alike at fractional ratios and a
// fresh picture always fits.
bool CHexEditWidget::ImageFits() const {
    const qreal ratio = viewport()->devicePixelRatioF();
    return m_image.devicePixelRatio() == ratio && m_image.size() == viewport()->size() * ratio;
}

// Only the caret's block is repainted, and the picture stays valid, so a blink costs one small
// copy.
void CHexEditWidget::ToggleCaretBlink() {
    m_caretOn = !m_caretOn;
    if (m_caret) viewport()->update(*m_caret);
}

void CHexEditWidget::Invalidate() {
    m_imageStale = true;
    viewport()->update();
    ScheduleAnnounce();
}

void CHexEditWidget::PlaceCaret(const CRect& block) {
    const QRect rect = ToQRect(block);
    if (m_caret) viewport()->update(*m_caret);
    m_caret = rect;
    m_caretOn = true;
    viewport()->update(rect);
    ScheduleAnnounce();
    const int flashTime = QApplication::cursorFlashTime();
    if (flashTime > 0) {
        m_caretBlink.start(flashTime / 2);
    } else {
        m_caretBlink.stop();
    }
}

void CHexEditWidget::RemoveCaret() {
    // Must come before the reset, which forgets the block to repaint.
    if (m_caret) viewport()->update(*m_caret);
    m_caret.reset();
    m_caretBlink.stop();
}

void CHexEditWidget::PostScrollBarUpdate() {
    if (m_scrollBarUpdatePosted) return;
    m_scrollBarUpdatePosted = true;
    // Queued, so the update runs from the event loop after the current call has finished, and the
    // flag folds further requests into it. With this as the context object, Qt drops the call if
    // the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the update, so that a request made during it is posted again and not
            // lost.
            m_scrollBarUpdatePosted = false;
            m_model.UpdateScrollBars();
        },
        Qt::QueuedConnection);
}

// Changing a bar can resize the viewport, which makes the model lay out again and may lead back
// here. Such a nested call only stores its settings; the outer loop applies them. For example, a
// vertical bar that appears narrows the view, and a horizontal one may then be needed. The loop
// ends when a pass leaves nothing pending.
void CHexEditWidget::SetScrollBars(const SScrollBar& vertical, const SScrollBar& horizontal) {
    m_pendingScrollBars = std::pair(vertical, horizontal);
    if (m_settingScrollBars) return;
    m_settingScrollBars = true;
    while (m_pendingScrollBars) {
        // Copied out, not referenced, because the reset on the next line destroys the stored pair
        // and nested calls may fill it again.
        const auto [v, h] = *m_pendingScrollBars;
        m_pendingScrollBars.reset();
        ApplyScrollBar(*verticalScrollBar(), v);
        ApplyScrollBar(*horizontalScrollBar(), h);
        setVerticalScrollBarPolicy(v.shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(h.shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        FollowViewportSize();
    }
    m_settingScrollBars = false;
}

void CHexEditWidget::SetVerticalPosition(std::uint32_t row) {
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::uint32_t>(row, INT_MAX)));
}

void CHexEditWidget::SetHorizontalPosition(std::uint32_t pixels) {
    horizontalScrollBar()->setValue(static_cast<int>(std::min<std::uint32_t>(pixels, INT_MAX)));
}

void CHexEditWidget::NotifyChanged() {
    m_changedByKey = true;
    emit changed();
}

// Answers for the event being handled; outside the key and press handlers m_modifiers is empty and
// this is false.
bool CHexEditWidget::IsShiftDown() const {
    return (m_modifiers & Qt::ShiftModifier) != 0;
}

bool CHexEditWidget::HasFocus() const {
    return hasFocus();
}

void CHexEditWidget::TakeFocus() {
    setFocus(Qt::MouseFocusReason);
}

// focusNextPrevChild takes true for the next widget, hence the negation.
void CHexEditWidget::MoveFocus(bool previous) {
    focusNextPrevChild(!previous);
}

// Ticks arrive in timerEvent. Starting a running timer restarts it and does not add a second one.
void CHexEditWidget::StartAutoScrollTimer() {
    m_autoScroll.start(AUTO_SCROLL_PERIOD_MS, Qt::PreciseTimer, this);
}

void CHexEditWidget::StopAutoScrollTimer() {
    m_autoScroll.stop();
}

// Qt keeps sending the pointer's moves to the widget that the button was pressed on until it is released.
void CHexEditWidget::CaptureMouse() {}
// CaptureMouse grabs nothing, so there is nothing to give back.
void CHexEditWidget::ReleaseMouse() {}

}  // namespace hexedit
