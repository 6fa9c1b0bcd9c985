#include "common/ui/picture.h"

// Qt
#include <QFile>
#include <QGuiApplication>
#include <QImage>

// Standard
#include <algorithm>
#include <cmath>

namespace dialogs {

namespace {

// The artwork is drawn at one, two and three times its size.
constexpr int kLargestDrawnRatio = 3;

// "X.png" drawn at `factor` times: "X@2x.png", as Qt names such files.
QString DrawnAt(const QString& path, int factor) {
    const qsizetype dot = path.lastIndexOf('.');
    const QString suffix = QString("@%1x").arg(factor);
    return dot < 0 ? path + suffix : path.left(dot) + suffix + path.mid(dot);
}

}  // namespace

QPixmap LoadPicture(const QString& path, qreal ratio) {
    if (ratio <= 1.0) return QPixmap(path);
    const int wanted = std::min(static_cast<int>(std::ceil(ratio - 1e-6)), kLargestDrawnRatio);
    for (int factor = wanted; factor > 1; --factor) {
        const QString file = DrawnAt(path, factor);
        if (!QFile::exists(file)) continue;
        QImage image(file);
        if (image.isNull()) continue;
        if (!qFuzzyCompare(ratio, qreal(factor))) {
            // Made smaller here once, smoothly, rather than by the painter at every paint, which drops whole
            // rows and columns of pixels and leaves the captions ragged.
            const QSizeF logical = QSizeF(image.size()) / factor;
            const QSize device(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
            image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            image.setDevicePixelRatio(ratio);
        } else {
            image.setDevicePixelRatio(factor);
        }
        return QPixmap::fromImage(std::move(image));
    }
    return QPixmap(path);
}

QPixmap LoadPicture(const QString& path) {
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return LoadPicture(path, application ? application->devicePixelRatio() : 1.0);
}

}  // namespace dialogs
