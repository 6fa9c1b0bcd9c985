// Draws every picture of the two programs into resources/meter and resources/korvel, or the programs' icons
// for the desktop, in the sizes of the icon theme, into a folder laid out like /usr/share/icons.
//
// Each picture is drawn at its own size and again at two and three times that size, for screens that show
// a logical pixel with several device pixels ("AFMU.png", "AFMU@2x.png", "AFMU@3x.png", as Qt names them):
// drawn there, not stretched, so that edges and captions stay sharp.
//
//   draw-artwork <resources folder>
//   draw-artwork --icons <icons folder> <size>...
//
// The pictures are plain PNG files compiled into the programs; replacing one by hand works as well as
// changing the drawing here and running this again. The desktop icons are drawn when the programs are
// built, from the same drawings as the window icons, so a desktop shows one picture for each program.

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

QString g_folder;

// The sizes the pictures are drawn at, as multiples of their own size.
constexpr int kScales[] = {1, 2, 3};

void Save(const QImage& image, const QString& program, const QString& name, int scale = 1) {
    const QString suffix = scale == 1 ? QString() : QString("@%1x").arg(scale);
    const QString path = g_folder + "/" + program + "/" + name + suffix + ".png";
    if (!image.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A picture of `width` x `height` drawn at `scale` times that size; a painter on it takes its scale.
QImage Blank(int width, int height, int scale = 1) {
    QImage image(width * scale, height * scale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QFont CaptionFont(int pixelSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// An instrument-panel key, 48 x 21 unless its place on a page asks for another size: raised when released,
// sunk and lit when pressed, flat grey when disabled.
enum class KeyState { Released, Pressed, Disabled };

QImage PanelKey(const QString& caption, const QColor& accent, KeyState state, QSize size, int scale) {
    const int w = size.width(), h = size.height();
    QImage image = Blank(w, h, scale);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(0.5, 0.5, w - 1, h - 1);
    QLinearGradient fill(0, 0, 0, h);
    if (state == KeyState::Disabled) {
        fill.setColorAt(0, QColor(0xC8, 0xC8, 0xC8));
        fill.setColorAt(1, QColor(0xB0, 0xB0, 0xB0));
    } else if (state == KeyState::Pressed) {
        fill.setColorAt(0, QColor(0x20, 0x26, 0x2E));
        fill.setColorAt(1, QColor(0x34, 0x3C, 0x46));
    } else {
        fill.setColorAt(0, QColor(0x52, 0x5C, 0x68));
        fill.setColorAt(1, QColor(0x2A, 0x31, 0x3A));
    }
    p.setPen(QPen(QColor(0x14, 0x18, 0x1C), 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, 3, 3);

    // The accent strip on the left says what kind of key it is; it glows while pressed.
    if (state != KeyState::Disabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(state == KeyState::Pressed ? accent.lighter(140) : accent);
        p.drawRoundedRect(QRectF(3, 4, 3, h - 8), 1, 1);
    }
    // Bevel: light above when raised, light below when sunk.
    if (state != KeyState::Disabled) {
        p.setPen(QPen(QColor(255, 255, 255, state == KeyState::Pressed ? 40 : 90), 1));
        const qreal y = state == KeyState::Pressed ? h - 1.5 : 1.5;
        p.drawLine(QPointF(3, y), QPointF(w - 3, y));
    }

    const int shift = state == KeyState::Pressed ? 1 : 0;
    const QRect textRect(8 + shift, shift, w - 9, h);
    // A long caption takes a smaller size until it fits beside the accent strip.
    QFont font = CaptionFont(caption.size() > 5 ? 8 : 10);
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(caption) > textRect.width() - 2)
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    if (state == KeyState::Disabled) {
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(textRect.translated(1, 1), Qt::AlignCenter, caption);
        p.setPen(QColor(0x80, 0x80, 0x80));
    } else {
        p.setPen(state == KeyState::Pressed ? accent.lighter(170) : QColor(0xF2, 0xF4, 0xF6));
    }
    p.drawText(textRect, Qt::AlignCenter, caption);
    return image;
}

void DrawKeys(const QString& program, const QString& name, const QString& caption, const QColor& accent,
              bool withDisabled, QSize size = QSize(48, 21)) {
    for (const int scale : kScales) {
        Save(PanelKey(caption, accent, KeyState::Released, size, scale), program, name + "U", scale);
        Save(PanelKey(caption, accent, KeyState::Pressed, size, scale), program, name + "D", scale);
        if (withDisabled) Save(PanelKey(caption, accent, KeyState::Disabled, size, scale), program, name + "X", scale);
    }
}

// An 8 x 15 LED.
QImage Lamp(const QColor& colour, int scale) {
    QImage image = Blank(8, 15, scale);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(250), 1));
    QLinearGradient fill(0, 0, 8, 0);
    fill.setColorAt(0, colour.lighter(130));
    fill.setColorAt(0.5, colour);
    fill.setColorAt(1, colour.darker(140));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, 7, 14), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawRoundedRect(QRectF(2, 2, 2, 5), 1, 1);
    return image;
}

// The meter's icon: a response curve on a dark screen.
QImage MeterIcon(int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(0x14, 0x18, 0x1C), 1.2));
    p.setBrush(QColor(0x1B, 0x3A, 0x5C));
    p.drawRoundedRect(QRectF(1, 3, 30, 26), 4, 4);
    p.setPen(QPen(QColor(0x3E, 0x5E, 0x80), 0.8));
    for (int x = 8; x < 30; x += 7) p.drawLine(QPointF(x, 5), QPointF(x, 27));
    QPainterPath curve;
    curve.moveTo(3, 25);
    curve.cubicTo(10, 25, 12, 7, 16, 7);
    curve.cubicTo(20, 7, 22, 25, 29, 25);
    p.setPen(QPen(QColor(0xFF, 0xD5, 0x4A), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    return image;
}

// The decoration under the status text: a probe tip and a wave.
QImage ProbeIcon(int scale) {
    QImage image = Blank(32, 32, scale);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2A, 0x31, 0x3A), 2.5, Qt::SolidLine, Qt::RoundCap));
    QPainterPath wave;
    wave.moveTo(2, 16);
    for (int i = 0; i <= 28; ++i) wave.lineTo(2 + i, 16 - 9 * std::sin(i * 3.14159 / 7));
    p.drawPath(wave);
    p.setPen(QPen(QColor(0xC6, 0x28, 0x28), 2));
    p.drawEllipse(QPointF(16, 16), 14, 14);
    return image;
}

// Korvel's icon: an 8-pin chip.
QImage ChipIcon(int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB8, 0xBE, 0xC6));
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(3, 6 + i * 6, 5, 3));
        p.drawRect(QRectF(24, 6 + i * 6, 5, 3));
    }
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    p.setBrush(QColor(0x26, 0x2A, 0x30));
    p.drawRoundedRect(QRectF(7, 2, 18, 28), 2, 2);
    p.setBrush(QColor(0x50, 0x56, 0x5E));
    p.drawEllipse(QPointF(16, 5), 2.5, 2.5);
    p.setPen(QColor(0xFF, 0xD5, 0x4A));
    p.setFont(CaptionFont(7));
    p.drawText(QRectF(7, 10, 18, 16), Qt::AlignCenter, "24C");
    return image;
}

// ---- counter display: seven-segment digits, yellow on blue ---------------------------------------------

const QColor kDigitBackground(49, 76, 253);
const QColor kDigitLit(255, 255, 0);
const QColor kDigitUnlit(66, 94, 255);

// Segments a..g in the usual order: top, top right, bottom right, bottom, bottom left, top left, middle.
QPolygonF Segment(int index) {
    const qreal left = 9, right = 37, top = 7, middle = 39, bottom = 71, t = 6;
    const qreal slant = 3;  // a slight forward lean reads as a display, not a font
    auto at = [&](qreal x, qreal y) { return QPointF(x + slant * (bottom - y) / (bottom - top), y); };
    auto horizontal = [&](qreal y) {
        return QPolygonF({at(left + 2, y), at(left + t, y - t / 2), at(right - t, y - t / 2), at(right - 2, y),
                          at(right - t, y + t / 2), at(left + t, y + t / 2)});
    };
    auto vertical = [&](qreal x, qreal y0, qreal y1) {
        return QPolygonF({at(x, y0 + 2), at(x + t / 2, y0 + t), at(x + t / 2, y1 - t), at(x, y1 - 2),
                          at(x - t / 2, y1 - t), at(x - t / 2, y0 + t)});
    };
    switch (index) {
    case 0: return horizontal(top);
    case 1: return vertical(right, top, middle);
    case 2: return vertical(right, middle, bottom);
    case 3: return horizontal(bottom);
    case 4: return vertical(left, middle, bottom);
    case 5: return vertical(left, top, middle);
    default: return horizontal(middle);
    }
}

QImage DigitCell(unsigned segments, bool point, int scale) {
    QImage image = Blank(50, 80, scale);
    image.fill(kDigitBackground);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        p.setBrush((segments >> i) & 1u ? kDigitLit : kDigitUnlit);
        p.drawPolygon(Segment(i));
    }
    p.setBrush(point ? kDigitLit : kDigitUnlit);
    p.drawEllipse(QPointF(44, 71), 3.5, 3.5);
    return image;
}

void DrawDigits() {
    static constexpr unsigned kPatterns[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    for (const int scale : kScales) {
        for (int digit = 0; digit < 10; ++digit)
            Save(DigitCell(kPatterns[digit], false, scale), "meter", QString::number(192 + digit), scale);
        Save(DigitCell(0, true, scale), "meter", "191", scale);      // decimal point
        Save(DigitCell(0x40, false, scale), "meter", "202", scale);  // minus
        Save(DigitCell(0, false, scale), "meter", "203", scale);     // blank
    }
}

QImage UnitPlate(const QString& unit, int scale) {
    QImage image = Blank(70, 35, scale);
    image.fill(QColor(0xE0, 0x20, 0x20));
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(kDigitBackground);
    p.setFont(CaptionFont(24));
    p.drawText(QRect(0, 0, 70, 35), Qt::AlignCenter, unit);
    return image;
}

}  // namespace

// <folder>/hicolor/<size>x<size>/apps/<program>.png for each size.
int DrawDesktopIcons(const QString& folder, const QStringList& sizes) {
    int failures = 0;
    for (const QString& sizeText : sizes) {
        const int size = sizeText.toInt();
        if (size <= 0) {
            std::fprintf(stderr, "not an icon size: %s\n", qPrintable(sizeText));
            return 2;
        }
        const QString apps = QString("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
        QDir().mkpath(apps);
        for (const auto& [name, image] : {std::pair{QString("meter"), MeterIcon(size)}, std::pair{QString("korvel"), ChipIcon(size)}}) {
            const QString path = apps + "/" + name + ".png";
            if (!image.save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc >= 3 && QByteArray(argv[1]) == "--icons") return DrawDesktopIcons(app.arguments()[2], app.arguments().mid(3));
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw-artwork <resources folder>\n       draw-artwork --icons <icons folder> <size>...\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder + "/meter");
    QDir().mkpath(g_folder + "/korvel");

    const QColor page(0x4F, 0xA3, 0xE0), link(0x43, 0xC0, 0x5A), setup(0xE0, 0xA4, 0x3A);
    DrawKeys("meter", "AFM", "AFM", page, false);
    DrawKeys("meter", "FREQ", "FREQ", page, false);
    DrawKeys("meter", "PROG", "PROG", page, false);
    DrawKeys("meter", "CONNECT", "Connect", link, false);
    DrawKeys("meter", "CONFIG", "Config", setup, true);
    // The programmer page's keys fill their places on the page (widths 36, 34, 33, 33, 33 and 32 dialog
    // units, 14 high); the chip keys may be greyed while no chip is chosen, so they have a disabled picture.
    const QColor file(0x9A, 0x7A, 0xD8), chip(0xE0, 0x6A, 0x4A), firmware(0xD8, 0x3A, 0x8A);
    DrawKeys("meter", "LOAD", "LOAD", file, true, QSize(54, 23));
    DrawKeys("meter", "SAVE", "SAVE", file, true, QSize(51, 23));
    DrawKeys("meter", "READ", "READ", chip, true, QSize(50, 23));
    DrawKeys("meter", "WRITE", "WRITE", chip, true, QSize(50, 23));
    DrawKeys("meter", "VERIFY", "VERIFY", chip, true, QSize(50, 23));
    DrawKeys("meter", "UPGRADE", "UPGRADE", firmware, false, QSize(48, 23));
    for (const int scale : kScales) {
        Save(Lamp(QColor(0x2E, 0xC4, 0x40), scale), "meter", "148", scale);
        Save(Lamp(QColor(0xE5, 0x39, 0x35), scale), "meter", "149", scale);
        Save(MeterIcon(32 * scale), "meter", "128", scale);
        Save(MeterIcon(16 * scale), "meter", "128-16", scale);
        Save(ProbeIcon(scale), "meter", "147", scale);
        Save(UnitPlate("Hz", scale), "meter", "168", scale);
        Save(UnitPlate("kHz", scale), "meter", "167", scale);
        Save(ChipIcon(32 * scale), "korvel", "128", scale);
        Save(ChipIcon(16 * scale), "korvel", "128-16", scale);
    }
    DrawDigits();
    return 0;
}
