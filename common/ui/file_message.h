#pragma once

// The windows' words for a file that could not be read or written: fileio's, for a file name as the
// windows hold it.

// Qt
#include <QString>

// Standard
#include <string_view>
#include <system_error>

namespace dialogs {

// "Cannot read file <file>: <reason>" and "Cannot write file <file>: <reason>".
[[nodiscard]] QString CannotReadMessage(const QString& file, std::string_view reason);
[[nodiscard]] QString CannotWriteMessage(const QString& file, std::string_view reason);
// The same with the reason that `error` gives.
[[nodiscard]] QString CannotReadMessage(const QString& file, const std::error_code& error);
[[nodiscard]] QString CannotWriteMessage(const QString& file, const std::error_code& error);

}  // namespace dialogs
