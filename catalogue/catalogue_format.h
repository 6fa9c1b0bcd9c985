#pragma once

// The byte layout of the catalogue file `progr.ini`. It has no header, magic number or checksum:
//
//   type-name count   u16, or 0xFFFF then u32 when the count is 65535 or more
//   type names        that many strings
//   chip count        i32
//   chips             per chip: the name as a string, then the 12 bytes of its ChipParams
//   tail              whatever bytes follow the last chip; no reader gives them a meaning
//
// A string is a length and that many bytes: a length below 255 in one byte; up to 65533 as 0xFF and a u16;
// longer as 0xFF, 0xFFFF and a u32. A reader also meets 0xFF 0xFFFE followed by a length of the same
// form and twice that many bytes of UTF-16LE text. Every number is little-endian.

#include "catalogue/catalogue_result.h"
#include "catalogue/chip_data.h"

#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

// The whole content of a catalogue file.
struct CatalogueContent {
    std::vector<std::string> typeNames;
    std::vector<ChipData> chips;
    // The bytes after the last chip, kept as they are: they mean nothing to these programs, but another
    // tool may have put them there, and a save must not be what loses them.
    std::string tail;

    bool operator==(const CatalogueContent&) const = default;
};

// Reads a whole file. On success `content` is replaced; on failure it is left as it was and the result
// says what is wrong and at which byte. Nothing is read beyond `file`, and no list or string is allocated
// larger than the bytes that are left could fill.
[[nodiscard]] CatalogueResult ParseCatalogue(std::string_view file, CatalogueContent& content);

// The file for `content`, in the shortest form of each count and length, the tail last. Fails only for what
// the layout cannot hold (more than 2^31 - 1 chips, or a count or length of 2^32 - 1 or more); `file` is then
// untouched.
[[nodiscard]] CatalogueResult SerializeCatalogue(const CatalogueContent& content, std::string& file);

}  // namespace catalogue
