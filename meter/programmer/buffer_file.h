#pragma once

// LOAD and SAVE of the programmer page's image. A binary file holds the chip's bytes in address order and
// nothing else; every other file is a hex file (see programmer/hex_file.h). Files never change the
// image's size, which is the selected chip's.

// Project
#include "programmer/file_result.h"

// Standard
#include <cstdint>
#include <filesystem>
#include <span>

namespace programmer {

// True when the text after the last dot of the file's name (its final path component) is exactly "bin"
// or exactly "BIN". So "image.Bin", "image" and "dir.bin/image" are hex files, and ".bin" is binary.
[[nodiscard]] bool IsBinaryFileName(const std::filesystem::path& file);

// What becomes of the image's bytes that a file gives no value, as the message of a load tells it: the
// page's image keeps them; meter-cli fills them with blank bytes before it loads, which a write writes, a
// verify expects and a checksum sums.
enum class EUncoveredBytes { Kept, WrittenBlank, ExpectedBlank, SummedBlank };

// A binary file replaces the image's first bytes with its own, at most as many as the image holds; a
// shorter file leaves the rest as it was. A hex file: LoadHexFile. An empty image (no chip selected) reads
// nothing and cannot fail. A failed load leaves the image as it was. Bytes that the file does not cover
// are named in the message, with `uncovered` saying what becomes of them.
[[nodiscard]] BufferFileResult LoadBufferFile(const std::filesystem::path& file, std::span<std::uint8_t> image,
                                              EUncoveredBytes uncovered = EUncoveredBytes::Kept);

// Replaces the file atomically (a failed save leaves the old file as it was) with exactly the image's
// bytes, or for a hex file with SaveHexFile's text. An empty image gives an empty binary file or a hex
// file with the end record alone.
[[nodiscard]] BufferFileResult SaveBufferFile(const std::filesystem::path& file, std::span<const std::uint8_t> image);

}  // namespace programmer
