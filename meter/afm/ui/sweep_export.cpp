/*
 * Builds the whole CSV or PNG content in memory first and hands it to one write at the end, so a
 * picture that cannot be encoded returns its message before the target file is touched.
 */
#include "afm/ui/sweep_export.h"

// Project
#include "afm/sweep_csv.h"
#include "common/atomic_file.h"
#include "common/ui/file_message.h"

// Qt
#include <QBuffer>
#include <QByteArray>
#include <QFile>

// Standard
#include <filesystem>
#include <string>

namespace afm {

QString SaveSweep(const SweepSnapshot& snapshot, SweepFile kind, const QString& path) {
    std::string content;
    // Kinds other than Csv are treated as PNG, here and in both helpers below.
    if (kind == SweepFile::Csv) {
        content = FormatSweepCsv(snapshot.data, snapshot.settings);
    } else {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!snapshot.picture.save(&buffer, "PNG"))
            return dialogs::CannotWriteMessage(path, "the picture could not be encoded");
        content.assign(png.constData(), static_cast<std::size_t>(png.size()));
    }
    // encodeName yields the bytes Qt itself uses for file names, so non-ASCII paths name the same
    // file.
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    if (const std::error_code error = fileio::WriteFileAtomically(file, content))
        return dialogs::CannotWriteMessage(path, error);
    return {};
}

QString SweepFileFilter(SweepFile kind) {
    return kind == SweepFile::Csv ? QStringLiteral("CSV Files (*.csv);;All Files (*)")
                                  : QStringLiteral("PNG Images (*.png);;All Files (*)");
}

QString SweepFileSuffix(SweepFile kind) { return kind == SweepFile::Csv ? QStringLiteral("csv") : QStringLiteral("png"); }

}  // namespace afm
