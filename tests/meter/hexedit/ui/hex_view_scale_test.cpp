// The hex view at the screen scale the test runs under (CTest runs it at 1, 1.25, 1.5 and 2): the address
// and ASCII text stay inside their bands, clear of the bands' right edges, however the font's glyphs come out
// at that scale.

// Project
#include "hexedit/hex_edit_base.h"
#include "hexedit/hex_layout.h"
#include "hexedit/ui/hex_edit_widget.h"

// Qt
#include <QImage>
#include <QtTest>

// Standard
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

int Distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Anti-aliased ink lies between the band's colour and its text's; a quarter of the way counts as ink.
bool IsText(const QColor& colour, const QColor& text, const QColor& band) {
    return 4 * Distance(colour, text) < 3 * Distance(band, text);
}

}  // namespace

class HexViewScaleTest : public QObject {
    Q_OBJECT
private slots:
    void textStaysClearOfItsBandEdges() {
        hexedit::CHexEditWidget view;
        view.resize(765, 533);
        view.SetAddressDigits(4, false);
        view.SetShowAddress(true, false);
        view.SetShowAscii(true, false);
        view.SetBytesPerRow(16, false, false);
        // The widest glyphs: "W" and "M" in the ASCII column, and addresses full of wide digits.
        std::vector<std::uint8_t> bytes(0x10000, 'W');
        for (std::size_t i = 1; i < bytes.size(); i += 2) bytes[i] = 'M';
        view.SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
        view.SetSelection(0xFF00, 0xFF00, true, false);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QPixmap grabbed = view.viewport()->grab();
        const QImage shown = grabbed.toImage();
        const qreal ratio = grabbed.devicePixelRatio();
        QCOMPARE(ratio, view.devicePixelRatioF());

        const hexedit::CHexLayout& layout = view.State().Layout();
        const int left = layout.textRect.left;
        const struct {
            const char* band;
            int right;  // the band's right edge, just outside it, in view pixels
            QColor text;
            QColor background;
        } bands[] = {
            {"address", left + layout.addressWidth - hexedit::COLUMN_GAP, hexedit::colAddressText,
             hexedit::colAddressBk},
            {"ASCII", left + layout.asciiX + layout.asciiWidth, hexedit::colAsciiText, hexedit::colAsciiBk},
        };
        const int top = static_cast<int>(std::ceil(layout.textRect.top * ratio));
        const int bottom = static_cast<int>(layout.textRect.bottom * ratio);
        for (const auto& band : bands) {
            // The band's last device pixel column and the gap beyond it carry no ink of its text.
            const int first = static_cast<int>(std::floor(band.right * ratio)) - 1;
            for (int x = first; x < first + static_cast<int>(hexedit::COLUMN_GAP * ratio); ++x) {
                for (int y = top; y < bottom; ++y) {
                    QVERIFY2(!IsText(shown.pixelColor(x, y), band.text, band.background),
                             qPrintable(QString("%1 text at device pixel %2,%3, scale %4")
                                            .arg(band.band).arg(x).arg(y).arg(ratio)));
                }
            }
        }
    }
};

QTEST_MAIN(HexViewScaleTest)
#include "hex_view_scale_test.moc"
