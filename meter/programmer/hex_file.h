#pragma once

// Hex buffer files: Intel HEX and Motorola S-record are read, Intel HEX is written. The image keeps the
// chip's size whatever the file holds.

// Project
#include "programmer/file_result.h"

// Standard
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace programmer {

// Puts each data record of an Intel HEX or Motorola S-record file (told apart by the first character
// that is not blank, ':' or 'S', in either case) into `image` at its address; bytes that the file does not
// give keep their values. Bytes at or past the image's end (past 4 GiB among them) are not loaded but
// counted, and the message says so. A file that cannot be read, is in another format or is malformed
// leaves the image exactly as it was; the message of a malformed file names the file and the line. So does
// a line that is not a record, whose bytes would otherwise be missing from the image, and a record that
// gives an address another byte than an earlier record gave (naming both lines). Line ends may be line
// feeds, carriage returns or both, and a Ctrl-Z may close the file. A file of an end record alone loads
// and sets nothing. Warnings that do not stop the load (a missing end record, records that repeat earlier
// bytes) are passed on in the message.
[[nodiscard]] BufferFileResult LoadHexFile(const std::filesystem::path& file, std::span<std::uint8_t> image);

// LoadHexFile on the bytes of a file already read; `name` is the file as its messages name it.
[[nodiscard]] BufferFileResult LoadHexText(std::string_view content, const std::string& name,
                                           std::span<std::uint8_t> image);

// The whole image as Intel HEX: data records of 16 bytes, an extended linear address record before each
// 64 KiB past the first, and the end-of-file record. An empty image gives the end record alone.
[[nodiscard]] std::string IntelHexText(std::span<const std::uint8_t> image);

// Replaces `file` atomically with IntelHexText(image); an image too large for Intel HEX's 32-bit
// addresses is refused.
[[nodiscard]] BufferFileResult SaveHexFile(const std::filesystem::path& file, std::span<const std::uint8_t> image);

}  // namespace programmer
