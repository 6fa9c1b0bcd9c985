/*
 * Parses a catalogue from bytes in memory and serialises it back. The layout is a type-name count
 * and the names, a chip count and for each chip a name and a parameter block, then a tail of
 * leftover bytes. Parsing moves one ByteReader forward through these in order, checks each count
 * against the bytes left before allocating, and fails with the offset of the item at fault. Both
 * directions hand over their result only on success. A wide string is converted on reading and
 * written back as a plain one, so a saved file can differ from the one loaded.
 */
#include "catalogue/catalogue_format.h"

#include "catalogue/utf16_text.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace catalogue {

namespace {

// Lengths 0 to 254 fit the first byte; 255 announces a 16-bit value, in which 0xFFFF announces a
// 32-bit one and 0xFFFE marks a wide string.
constexpr std::uint8_t LENGTH_ESCAPE_8 = 0xFF;
constexpr std::uint16_t LENGTH_ESCAPE_16 = 0xFFFF;
constexpr std::uint16_t WIDE_STRING_MARK = 0xFFFE;
constexpr std::uint32_t LENGTH_LIMIT_32 = 0xFFFFFFFF;  // would need a 64-bit length, which we never write
constexpr std::uint16_t COUNT_ESCAPE_16 = 0xFFFF;

// The fewest bytes that each entry can take, used to reject a count before anything is allocated for it.
constexpr std::uint64_t SMALLEST_STRING = 1;
// An empty name is a single length byte, so with the 12-byte block a chip takes at least 13 bytes.
constexpr std::uint64_t SMALLEST_CHIP = SMALLEST_STRING + CHIP_PARAMS_SIZE;
constexpr std::uint64_t CHIP_COUNT_SIZE = 4;

// Little-endian reads that refuse to pass the end of the data.
class ByteReader {
public:
    // Holds only a view, so the data must outlive the reader and the views that ReadBytes gives
    // out.
    explicit ByteReader(std::string_view data) : m_data(data) {}

    [[nodiscard]] std::size_t Offset() const { return m_offset; }
    [[nodiscard]] std::size_t Remaining() const { return m_data.size() - m_offset; }
    // `offset` must not lie past the end, or the subtraction wraps; callers pass a value taken
    // earlier from Offset().
    [[nodiscard]] std::size_t RemainingFrom(std::size_t offset) const { return m_data.size() - offset; }

    // When too few bytes are left, both `value` and the offset stay as they were. The bytes 34 12
    // read as 16 bits give 0x1234.
    template <typename Unsigned>
    [[nodiscard]] bool Read(Unsigned& value) {
        if (Remaining() < sizeof(Unsigned)) return false;
        value = 0;
        for (std::size_t index = 0; index < sizeof(Unsigned); ++index) {
            // char may be signed; without this cast a byte from 0x80 up would spread its sign over
            // the higher bits.
            const auto byte = static_cast<std::uint8_t>(m_data[m_offset + index]);
            value = static_cast<Unsigned>(value | (static_cast<Unsigned>(byte) << (8 * index)));
        }
        m_offset += sizeof(Unsigned);
        return true;
    }

    [[nodiscard]] bool ReadBytes(std::size_t count, std::string_view& bytes) {
        // Compares with what is left rather than adding `count` to the offset, a sum that could
        // overflow.
        if (Remaining() < count) return false;
        bytes = m_data.substr(m_offset, count);
        m_offset += count;
        return true;
    }

private:
    std::string_view m_data;
    std::size_t m_offset = 0;
};

std::string Bytes(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// `offset` is where the item starts, which is also where a person looking at the file should look.
CatalogueResult EndsInside(const std::string& what, const ByteReader& reader, std::size_t offset) {
    return CatalogueResult::Failure("the file ends inside " + what + " (" + Bytes(reader.RemainingFrom(offset)) +
                                        " from its start to the end)",
                                    offset);
}

// `count` is signed 64-bit so that it holds both the unsigned type-name count and the signed chip
// count.
CatalogueResult CountTooLarge(const std::string& what, std::int64_t count, std::uint64_t needed,
                              std::size_t left, std::size_t offset) {
    return CatalogueResult::Failure(what + " " + std::to_string(count) + " needs at least " +
                                        Bytes(needed) + " more, but only " + std::to_string(left) +
                                        " follow",
                                    offset);
}

// `index` counts from 0 and the text from 1: index 0 of 3 chips reads "chip 1 of 3".
std::string Ordinal(std::string_view item, std::uint64_t index, std::uint64_t count) {
    return std::string(item) + " " + std::to_string(index + 1) + " of " + std::to_string(count);
}

// The rest of a length after 0xFF and its 16-bit value: that value, or the 32-bit length that 0xFFFF announces.
[[nodiscard]] std::optional<std::uint32_t> FinishLength(ByteReader& reader, std::uint16_t length16) {
    if (length16 != LENGTH_ESCAPE_16) return length16;
    std::uint32_t length32 = 0;
    if (!reader.Read(length32)) return std::nullopt;
    return length32;
}

// Reads a length in one of its forms, then the bytes. FF FE FF 03 is the wide mark followed by
// length 3, so 6 bytes of UTF-16 follow. On failure `text` is left alone and the error points at
// the start of the length.
CatalogueResult ReadString(ByteReader& reader, const std::string& what, std::string& text) {
    const std::size_t start = reader.Offset();
    const auto endsInLength = [&] { return EndsInside("the length of " + what, reader, start); };

    std::uint8_t first = 0;
    std::uint16_t length16 = 0;
    if (!reader.Read(first)) return endsInLength();
    bool wide = false;
    std::optional<std::uint32_t> length;
    if (first != LENGTH_ESCAPE_8) {
        length = first;
    } else if (!reader.Read(length16)) {
        return endsInLength();
    } else if (length16 != WIDE_STRING_MARK) {
        length = FinishLength(reader, length16);
    } else {
        // The mark is followed by a length of the usual form; inside it 0xFFFE is a length again (65534
        // characters), not a second mark.
        wide = true;
        if (!reader.Read(first)) return endsInLength();
        if (first != LENGTH_ESCAPE_8) {
            length = first;
        } else if (reader.Read(length16)) {
            length = FinishLength(reader, length16);
        }
    }
    // Still empty when either branch above ran out of data, so one check covers both.
    if (!length) return endsInLength();

    // Doubled in 64 bits, since 0x80000000 wide characters would wrap to 0 in 32. The comparison
    // below comes before the cast to size_t, so the cast cannot cut the value short.
    const std::uint64_t byteCount = static_cast<std::uint64_t>(*length) * (wide ? 2 : 1);
    std::string_view bytes;
    if (byteCount > reader.Remaining() || !reader.ReadBytes(static_cast<std::size_t>(byteCount), bytes)) {
        return CatalogueResult::Failure(what + " is " + Bytes(byteCount) + " long, but only " +
                                            std::to_string(reader.Remaining()) + " follow its length",
                                        start);
    }
    text = wide ? Utf16LeToUtf8(bytes) : std::string(bytes);
    return CatalogueResult::Success();
}

// Bytes of `value` beyond `size` are dropped silently; the caller must choose a size that fits.
void AppendLittleEndian(std::string& out, std::uint64_t value, std::size_t size) {
    for (std::size_t index = 0; index < size; ++index) out.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
}

// Writes the shortest form that ReadString takes back: 254 becomes FE, and 255 becomes FF FF 00.
// The caller must have refused lengths that do not fit 32 bits.
void AppendString(std::string& out, std::string_view text) {
    const std::size_t length = text.size();
    if (length < LENGTH_ESCAPE_8) {
        // The limit is the wide mark, not 0xFFFF: a 16-bit 65534 would be read back as that mark,
        // so it is written as FF FF FF FE FF 00 00.
        AppendLittleEndian(out, length, 1);
    } else if (length < WIDE_STRING_MARK) {
        AppendLittleEndian(out, LENGTH_ESCAPE_8, 1);
        AppendLittleEndian(out, length, 2);
    } else {
        AppendLittleEndian(out, LENGTH_ESCAPE_8, 1);
        AppendLittleEndian(out, LENGTH_ESCAPE_16, 2);
        AppendLittleEndian(out, length, 4);
    }
    out.append(text);
}

}  // namespace

// Everything is built in local variables, so `content` keeps its old value on any failure.
CatalogueResult ParseCatalogue(std::string_view file, CatalogueContent& content) {
    if (file.empty()) {
        return CatalogueResult::Failure("the file is empty; even an empty catalogue holds its two counts", 0);
    }
    ByteReader reader(file);

    const std::size_t typeCountOffset = reader.Offset();
    std::uint32_t typeCount = 0;
    std::uint16_t typeCount16 = 0;
    if (!reader.Read(typeCount16)) return EndsInside("the type-name count", reader, typeCountOffset);
    typeCount = typeCount16;
    if (typeCount16 == COUNT_ESCAPE_16 && !reader.Read(typeCount)) {
        return EndsInside("the type-name count", reader, typeCountOffset);
    }
    // Three names need at least 3 bytes plus 4 for the chip count, 7 in all. This stops a damaged
    // count from causing a huge allocation; the product is 64-bit and cannot wrap.
    const std::uint64_t typeNamesNeed = typeCount * SMALLEST_STRING + CHIP_COUNT_SIZE;
    if (typeNamesNeed > reader.Remaining()) {
        return CountTooLarge("the type-name count", typeCount, typeNamesNeed, reader.Remaining(), typeCountOffset);
    }

    std::vector<std::string> newTypeNames(typeCount);
    for (std::uint32_t index = 0; index < typeCount; ++index) {
        CatalogueResult result = ReadString(reader, Ordinal("type name", index, typeCount), newTypeNames[index]);
        if (!result) return result;
    }

    const std::size_t chipCountOffset = reader.Offset();
    std::uint32_t chipCountBits = 0;
    if (!reader.Read(chipCountBits)) return EndsInside("the chip count", reader, chipCountOffset);
    // The count is stored as a signed number, so FF FF FF FF is -1 and is refused before it can
    // become a huge size.
    const auto chipCount = static_cast<std::int32_t>(chipCountBits);
    if (chipCount < 0) {
        return CatalogueResult::Failure("the chip count " + std::to_string(chipCount) + " is negative",
                                        chipCountOffset);
    }
    // Two chips need at least 26 bytes.
    const std::uint64_t chipsNeed = static_cast<std::uint64_t>(chipCount) * SMALLEST_CHIP;
    if (chipsNeed > reader.Remaining()) {
        return CountTooLarge("the chip count", chipCount, chipsNeed, reader.Remaining(), chipCountOffset);
    }

    std::vector<ChipData> newChips(static_cast<std::size_t>(chipCount));
    for (std::size_t index = 0; index < newChips.size(); ++index) {
        const std::string chip = Ordinal("chip", index, newChips.size());
        CatalogueResult result = ReadString(reader, "the name of " + chip, newChips[index].name);
        if (!result) return result;
        const std::size_t paramsOffset = reader.Offset();
        std::string_view params;
        if (!reader.ReadBytes(CHIP_PARAMS_SIZE, params)) {
            return EndsInside("the parameter block of " + chip, reader, paramsOffset);
        }
        for (std::size_t byte = 0; byte < CHIP_PARAMS_SIZE; ++byte) {
            newChips[index].params.bytes[byte] = static_cast<std::uint8_t>(params[byte]);
        }
    }

    // Bytes after the last chip carry nothing for a reader, as every reader of these files has taken it;
    // they are kept so that a save writes them back.
    std::string_view tail;
    (void)reader.ReadBytes(reader.Remaining(), tail);

    // Nothing can fail with an error result from here on, so the three parts are replaced
    // together.
    content.typeNames = std::move(newTypeNames);
    content.chips = std::move(newChips);
    content.tail = std::string(tail);
    return CatalogueResult::Success();
}

// All limits are checked before a byte is written, and `file` is assigned only at the end.
CatalogueResult SerializeCatalogue(const CatalogueContent& content, std::string& file) {
    const std::vector<std::string>& typeNames = content.typeNames;
    const std::vector<ChipData>& chips = content.chips;
    if (typeNames.size() >= LENGTH_LIMIT_32) return CatalogueResult::Failure("too many type names to store");
    // ParseCatalogue reads this count as signed, so a larger one would come back negative.
    if (chips.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return CatalogueResult::Failure("too many chips to store");
    }
    const auto tooLong = [](const std::string& text) { return text.size() >= LENGTH_LIMIT_32; };
    for (const std::string& name : typeNames) {
        if (tooLong(name)) return CatalogueResult::Failure("a type name is too long to store");
    }
    for (const ChipData& chip : chips) {
        if (tooLong(chip.name)) return CatalogueResult::Failure("a chip name is too long to store");
    }

    std::string out;
    // A count of 65535 equals the escape and must take the long form, FF FF FF FF 00 00. Counts
    // have no wide mark, so 65534 still fits the short form.
    if (typeNames.size() < COUNT_ESCAPE_16) {
        AppendLittleEndian(out, typeNames.size(), 2);
    } else {
        AppendLittleEndian(out, COUNT_ESCAPE_16, 2);
        AppendLittleEndian(out, typeNames.size(), 4);
    }
    for (const std::string& name : typeNames) AppendString(out, name);
    // Unlike the type-name count, this one has no short form and takes four bytes even for 0.
    AppendLittleEndian(out, chips.size(), 4);
    for (const ChipData& chip : chips) {
        AppendString(out, chip.name);
        out.append(reinterpret_cast<const char*>(chip.params.bytes.data()), CHIP_PARAMS_SIZE);
    }
    // Must come last, as the reader takes everything after the final chip as the tail.
    out.append(content.tail);
    file = std::move(out);
    return CatalogueResult::Success();
}

}  // namespace catalogue
