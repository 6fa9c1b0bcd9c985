/*
 * Passes the file name to fileio as UTF-8 and turns the finished sentence back into a QString.
 */
#include "common/ui/file_message.h"

// Project
#include "common/file_access.h"

namespace dialogs {

QString CannotReadMessage(const QString& file, std::string_view reason) {
    return QString::fromStdString(fileio::CannotReadText(file.toStdString(), reason));
}

QString CannotWriteMessage(const QString& file, std::string_view reason) {
    return QString::fromStdString(fileio::CannotWriteText(file.toStdString(), reason));
}

// The temporary string from message() lives until the call returns, so the view of it stays valid.
QString CannotReadMessage(const QString& file, const std::error_code& error) {
    return CannotReadMessage(file, error.message());
}

QString CannotWriteMessage(const QString& file, const std::error_code& error) {
    return CannotWriteMessage(file, error.message());
}

}  // namespace dialogs
