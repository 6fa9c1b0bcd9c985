#include "afm/ui/sweep_export.h"

// Project
#include "afm/sweep_csv.h"
#include "common/atomic_file.h"

// Qt
#include <QBuffer>
#include <QByteArray>
#include <QFile>

// Standard
#include <filesystem>
#include <string>

namespace afm {

namespace {

QString CannotWrite(const QString& path, const std::string& reason) {
    return QStringLiteral("Cannot write file %1: %2").arg(path, QString::fromStdString(reason));
}

}  // namespace

QString SaveSweep(const SweepSnapshot& snapshot, SweepFile kind, const QString& path) {
    std::string content;
    if (kind == SweepFile::Csv) {
        content = FormatSweepCsv(snapshot.data, snapshot.settings);
    } else {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!snapshot.picture.save(&buffer, "PNG")) return CannotWrite(path, "the picture could not be encoded");
        content.assign(png.constData(), static_cast<std::size_t>(png.size()));
    }
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    if (const std::error_code error = fileio::WriteFileAtomically(file, content)) return CannotWrite(path, error.message());
    return {};
}

QString SweepFileFilter(SweepFile kind) {
    return kind == SweepFile::Csv ? QStringLiteral("CSV Files (*.csv);;All Files (*)")
                                  : QStringLiteral("PNG Images (*.png);;All Files (*)");
}

QString SweepFileSuffix(SweepFile kind) { return kind == SweepFile::Csv ? QStringLiteral("csv") : QStringLiteral("png"); }

}  // namespace afm
