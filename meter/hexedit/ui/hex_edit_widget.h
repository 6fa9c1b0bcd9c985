#pragma once

// The hex view as a widget: a scroll area whose viewport is the view's client area and whose scroll bars are
// the view's own. It holds no rules of its own: it paints the model's state, turns Qt's events into the
// model's events and carries out what the model asks (repaints, the caret block, the scroll bars, the
// auto-scroll timer, the clipboard).

// Project
#include "hexedit/hex_edit_base.h"
#include "hexedit/hex_edit_host.h"
#include "hexedit/hex_layout.h"

// Qt
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

// Standard
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

class QKeyEvent;
class QMenu;
class QPainter;

namespace hexedit {

// The clipboard format of the binary block, under the name other programs register it by.
inline constexpr char BINARY_DATA_MIME[] = "application/x-qt-windows-mime;value=\"BinaryData\"";

inline constexpr QColor colAddressBk{90, 0, 0};
inline constexpr QColor colAddressText{255, 0, 0};
inline constexpr QColor colHexBk{180, 210, 190};
inline constexpr QColor colHexText{0, 0, 255};
inline constexpr QColor colAsciiBk{0, 20, 0};
inline constexpr QColor colAsciiText{0, 255, 0};
inline constexpr QColor colBackground{210, 210, 210};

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

    // The bytes as the user edited them.
    [[nodiscard]] std::span<const std::uint8_t> Data() const;
    [[nodiscard]] const CHexEditBase& State() const;

    // The caret block while it is shown (blinking on or off).
    [[nodiscard]] std::optional<QRect> CaretRect() const;

    // The caret's address and byte and the selection, as a screen reader is told them.
    [[nodiscard]] QString SpokenText() const;

signals:
    // A typed digit or a paste changed bytes.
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
    // Tells a listening screen reader what SpokenText says now, when it says something new.
    void Announce();
    void RenderImage();
    // The picture has the viewport's size at the screen's device pixel ratio.
    [[nodiscard]] bool ImageFits() const;
    // Lines of text gathered for one glyph run: each line is one cell per character.
    struct SGlyphLines {
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    // Adds a line whose first cell starts at x, its baseline at y.
    void AddCells(SGlyphLines& lines, int x, int y, std::string_view text) const;
    void DrawLines(QPainter& painter, const SGlyphLines& lines) const;
    void ToggleCaretBlink();
    void OnScrollBarAction(bool vertical, int action);
    // The edit shortcuts: Ctrl+A, Ctrl+C and Ctrl+V.
    [[nodiscard]] static bool IsEditShortcut(const QKeyEvent& event);

    CHexEditBase m_model;
    QFont m_font;
    int m_ascent = 0;
    // Horizontal scale of the glyphs: the layout's cell over the font's advance.
    qreal m_squeeze = 1.0;
    // The font's glyph for every Latin-1 character: the rows are drawn as glyph runs, without shaping text
    // that is one cell per character anyway.
    QRawFont m_rawFont;
    std::array<quint32, 256> m_glyphs{};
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
    // The modifiers of the key event being handled: the model asks about Shift while it handles the key.
    Qt::KeyboardModifiers m_modifiers;
    // Selection colours, read once from the palette.
    QColor m_selBkFocus;
    QColor m_selTextFocus;
    QColor m_selBk;
    QColor m_selText;
    std::optional<QRect> m_caret;
    bool m_caretOn = false;
    QTimer m_caretBlink;
    QBasicTimer m_autoScroll;
    // What a screen reader was told last.
    QString m_strSpoken;
};

}  // namespace hexedit
