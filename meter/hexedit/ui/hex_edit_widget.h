#pragma once

// The hex view as a widget: a scroll area whose viewport is the view's client area and whose scroll bars are
// the view's own. It holds no rules of its own: it paints the model's state (one renderer per column, called
// in turn), turns Qt's events into the model's events and carries out what the model asks (repaints, the
// caret block, the scroll bars, the auto-scroll timer, the clipboard).

// Project
#include "hexedit/hex_edit_base.h"
#include "hexedit/hex_edit_history.h"
#include "hexedit/hex_edit_host.h"
#include "hexedit/hex_layout.h"
#include "hexedit/hex_spoken_text.h"
#include "hexedit/ui/address_column_renderer.h"
#include "hexedit/ui/ascii_column_renderer.h"
#include "hexedit/ui/hex_colours.h"
#include "hexedit/ui/hex_column_renderer.h"
#include "hexedit/ui/hex_glyphs.h"

// Qt
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

// Standard
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

class QKeyEvent;
class QMenu;

namespace hexedit {

// The clipboard format of the binary block, under the name other programs register it by.
inline constexpr char BINARY_DATA_MIME[] = "application/x-qt-windows-mime;value=\"BinaryData\"";

class CHexEditWidget : public QAbstractScrollArea, private IHexEditHost {
    Q_OBJECT
public:
    explicit CHexEditWidget(QWidget* parent = nullptr);
    ~CHexEditWidget() override;
    CHexEditWidget(const CHexEditWidget&) = delete;
    CHexEditWidget& operator=(const CHexEditWidget&) = delete;

    void SetData(const std::uint8_t* bytes, std::uint32_t count, bool redraw);
    void SetBytesPerRow(std::uint32_t count, bool autoFit, bool redraw);
    void SetShowAddress(bool show, bool redraw);
    void SetShowAscii(bool show, bool redraw);
    void SetAddressDigits(std::uint8_t digits, bool redraw);
    virtual void SetReadOnly(bool readOnly, bool redraw);
    void SetSelection(std::uint32_t begin, std::uint32_t end, bool makeVisible, bool redraw);
    void CopySelection();
    void PasteClipboard();
    void SelectAll();
    // Asks for a byte and fills the selection, or every byte without one, with it.
    void OnFill();
    // The owner that keeps the history of the bytes shown, for Undo and Redo; null for none. It outlives
    // the view or is set back to null first.
    void SetHistory(IHexEditHistory* history) { m_pHistory = history; }
    void Undo();
    void Redo();
    // The caret and the selection where an undo or a redo of the owner's puts them.
    void ShowPlace(const SViewPlace& place);

    // The bytes as the user edited them.
    [[nodiscard]] std::span<const std::uint8_t> Data() const;
    [[nodiscard]] const CHexEditBase& State() const;

    // The width at which a whole row, every column shown, fits beside the vertical scroll bar, for the
    // settings in force and a fixed number of bytes per row.
    [[nodiscard]] int WidthBesideScrollBar() const;

    // The caret block while it is shown (blinking on or off).
    [[nodiscard]] std::optional<QRect> CaretRect() const;

    // The caret's address, byte and digit and the selection, as a screen reader is told them, and where in
    // that text the caret's digit stands.
    [[nodiscard]] QString SpokenText() const;
    [[nodiscard]] int SpokenCaret() const;
    // The caret as a count of digits from the first byte's first digit: what a screen reader takes for the
    // view's value.
    [[nodiscard]] std::uint32_t CaretDigit() const;

signals:
    // A typed digit, a paste or a fill changed bytes (State().LastEdit() says which).
    void changed();
    // What a listening screen reader has just been told (SpokenText), sent with the accessibility event.
    void spokenTextChanged(const QString& text);

protected:
    // Called with the context menu before it is shown; does nothing here.
    virtual void OnExtendContextMenu(QMenu& menu);
    // For a view that adds commands of its own.
    [[nodiscard]] CHexEditBase& Model() { return m_model; }

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // IHexEditHost
    void Invalidate() override;
    void PlaceCaret(const CRect& block) override;
    void RemoveCaret() override;
    void PostScrollBarUpdate() override;
    void SetScrollBars(const SScrollBar& vertical, const SScrollBar& horizontal) override;
    void SetVerticalPosition(std::uint32_t row) override;
    void SetHorizontalPosition(std::uint32_t pixels) override;
    void NotifyChanged() override;
    [[nodiscard]] bool IsShiftDown() const override;
    [[nodiscard]] bool HasFocus() const override;
    void TakeFocus() override;
    void MoveFocus(bool previous) override;
    void StartAutoScrollTimer() override;
    void StopAutoScrollTimer() override;
    void CaptureMouse() override;
    void ReleaseMouse() override;

    void FollowViewportSize();
    [[nodiscard]] SSpokenText Spoken() const;
    // Tells a listening screen reader what SpokenText says now, when it says something new: once the event
    // being handled is done, and no sooner than ANNOUNCE_PACE after the last time, so that a held key
    // is told at a pace a listener follows, ending where the caret stopped.
    void ScheduleAnnounce();
    void Announce();
    // Paints the client area into the picture: the grey ground, then each column's renderer in turn.
    void RenderImage();
    // The picture has the viewport's size at the screen's device pixel ratio.
    [[nodiscard]] bool ImageFits() const;
    void ToggleCaretBlink();
    void OnScrollBarAction(bool vertical, int action);
    // The edit shortcuts: Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y.
    [[nodiscard]] static bool IsEditShortcut(const QKeyEvent& event);
    // Undo or Redo: refused with a beep while the bytes may not change, as a typed digit is.
    void StepHistory(bool redo);

    CHexEditBase m_model;
    CHexGlyphs m_glyphs;
    CAddressColumnRenderer m_addressColumn{m_glyphs};
    CHexColumnRenderer m_hexColumn{m_glyphs};
    CAsciiColumnRenderer m_asciiColumn{m_glyphs};
    // The whole client area as last painted; drawn again only after an invalidation or a resize, so that a
    // caret blink costs only the copy of its own rectangle.
    QImage m_image;
    bool m_imageStale = true;
    // The client size the model was last laid out for.
    QSize m_laidOutSize;
    bool m_scrollBarUpdatePosted = false;
    // Scroll bars asked for while they are being set (showing or hiding one resizes the viewport, which
    // sets them again); the call in progress applies the newest.
    bool m_settingScrollBars = false;
    std::optional<std::pair<SScrollBar, SScrollBar>> m_pendingScrollBars;
    // The modifiers of the key or button event being handled: the model asks about Shift while it handles it.
    Qt::KeyboardModifiers m_modifiers;
    // Selection colours, read once from the palette.
    SSelectionColours m_selectionFocused;
    SSelectionColours m_selectionUnfocused;
    std::optional<QRect> m_caret;
    bool m_caretOn = false;
    QTimer m_caretBlink;
    QBasicTimer m_autoScroll;
    // What a screen reader was told last.
    QString m_strSpoken;
    int m_spokenCaret = -1;
    std::uint32_t m_spokenDigit = NO_POSITION;
    QTimer m_announceTimer;
    QElapsedTimer m_sinceAnnounced;
    // The byte whose second digit the last key typed, told with what the caret moved on to.
    std::uint32_t m_typedAddress = NO_POSITION;
    bool m_changedByKey = false;
    IHexEditHistory* m_pHistory = nullptr;
    // The Fill box opens with the byte filled last; a blank EEPROM's byte to begin with.
    std::uint8_t m_fillValue = 0xFF;
};

}  // namespace hexedit
