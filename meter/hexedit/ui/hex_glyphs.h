#pragma once

// The hex view's text as glyph runs: the font's glyph for every Latin-1 character, looked up once, so that
// a row is drawn without shaping text that is one cell per character anyway. Each column gathers its rows
// into one set of lines and draws them with one call.

// Qt
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>

// Standard
#include <array>
#include <string_view>

class QPainter;

namespace hexedit {

// Lines of text gathered for one glyph run: each line is one cell per character. The positions are kept as
// the run draws them, already divided by the glyphs' squeeze.
struct SGlyphLines {
    QList<quint32> glyphs;
    QList<QPointF> positions;

    // Room for this many cells, so that a paint's lines grow in one step.
    void Reserve(qsizetype cells) {
        glyphs.reserve(cells);
        positions.reserve(cells);
    }
};

class CHexGlyphs {
public:
    explicit CHexGlyphs(const QFont& font);

    // The layout's cell: the advance of a digit, rounded to whole pixels, and the line height.
    [[nodiscard]] int CellWidth() const { return m_cellWidth; }
    [[nodiscard]] int CellHeight() const { return m_cellHeight; }
    // From a row's top to its baseline.
    [[nodiscard]] int Ascent() const { return m_ascent; }

    // Adds a line whose first cell starts at x, its baseline at y, each character one cell further on.
    void AddCells(SGlyphLines& lines, int x, int y, int cellWidth, std::string_view text) const;
    // Draws the lines in the painter's pen.
    void Draw(QPainter& painter, const SGlyphLines& lines) const;

private:
    QRawFont m_rawFont;
    std::array<quint32, 256> m_glyphs{};
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_ascent = 0;
    // Horizontal scale of the glyphs: the layout's cell over the font's advance.
    qreal m_squeeze = 1.0;
};

}  // namespace hexedit
