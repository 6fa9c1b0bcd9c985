#pragma once

// The encodings a settings file comes in. Most are plain bytes; an editor that saves "Unicode" writes
// UTF-16 with a byte-order mark. Such a file is read as UTF-8 text and written back in UTF-16 with the same
// mark: appending plain lines to it, as once happened, left a file that no editor shows whole. A UTF-8 file
// may start with a mark too; read as part of the text, it hid the first section's name.

#include <optional>
#include <string>
#include <string_view>

namespace settings {

enum class FileEncoding {
    Bytes,    // no byte-order mark: the bytes are the text
    Utf8Bom,  // EF BB BF, as some editors start a UTF-8 file
    Utf16Le,  // FF FE
    Utf16Be,  // FE FF
};

struct DecodedFile {
    FileEncoding encoding = FileEncoding::Bytes;
    std::string text;  // without the byte-order mark; UTF-8 for UTF-16 files
};

// The file's text; nullopt for a UTF-16 file that is not valid UTF-16 (an odd byte count, a surrogate
// without its partner), which could not be written back as it was.
[[nodiscard]] std::optional<DecodedFile> DecodeSettingsFile(std::string_view bytes);

// The bytes of `text` in `encoding`, with its byte-order mark.
[[nodiscard]] std::string EncodeSettingsFile(std::string_view text, FileEncoding encoding);

}  // namespace settings
