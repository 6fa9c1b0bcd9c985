/*
 * Moves the chip image between memory and disk, as raw bytes or as hex text depending on the
 * file's name. A load writes straight into the caller's span and returns a result whose message
 * says which addresses got no value; both formats share the wording for that. A save picks the
 * format by the same name test as a load, so a file is read back in the format it was saved in.
 */
#include "programmer/buffer_file.h"

// Project
#include "common/atomic_file.h"
#include "programmer/address_text.h"
#include "programmer/hex_file.h"

// Standard
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace programmer {

namespace {

// "addresses 0080 to 00FF of the image kept their bytes", or what else became of them.
std::string Uncovered(const std::string& addresses, bool one, EUncoveredBytes uncovered) {
    const std::string named = (one ? "address " : "addresses ") + addresses;
    switch (uncovered) {
    case EUncoveredBytes::WrittenBlank:
        return named + (one ? " is written as FF." : " are written as FF.");
    case EUncoveredBytes::ExpectedBlank:
        return named + (one ? " is expected to hold FF." : " are expected to hold FF.");
    case EUncoveredBytes::SummedBlank:
        return named + (one ? " is summed as FF, as write sends it." : " are summed as FF, as write sends them.");
    // Leaves the switch for the return below, so Kept is the wording used when nothing was filled
    // in with blanks.
    case EUncoveredBytes::Kept:
        break;
    }
    return named + " of the image kept " + (one ? "its byte." : "their bytes.");
}

BufferFileResult LoadBinaryFile(const std::filesystem::path& file, std::span<std::uint8_t> image,
                                EUncoveredBytes uncovered) {
    std::error_code error;
    // The whole file is in memory before the first byte of the image is changed, so a failed read
    // returns with the image untouched.
    const std::optional<std::string> content = fileio::ReadWholeFile(file, &error, LARGEST_FILE_READ);
    if (!content) return BufferFileResult::Failed(CannotReadText(file, error));
    // Bounds the copy by the smaller of the two sizes, so a long file cannot write past the span.
    const std::size_t used = std::min(content->size(), image.size());
    std::transform(content->begin(), content->begin() + static_cast<std::ptrdiff_t>(used), image.begin(),
                   [](char byte) { return static_cast<std::uint8_t>(byte); });
    // A file of another size than the chip is loaded as far as it goes; the user is told what that meant.
    BufferFileResult result;
    if (content->size() > image.size()) {
        result.bytesLeftOut = content->size() - image.size();
        result.message = std::to_string(result.bytesLeftOut) + (result.bytesLeftOut == 1 ? " byte" : " bytes") +
                         " of " + file.string() + " lie past the end of the chip (" + std::to_string(image.size()) +
                         " bytes) and were not loaded.";
    } else if (content->size() < image.size()) {
        const bool one = image.size() - content->size() == 1;
        // The file's size is also the first address it does not reach: 128 bytes for a 256-byte
        // chip leave 0080 to 00FF, and 255 bytes leave the single address 00FF.
        const std::string addresses =
            one ? AddressText(content->size()) : AddressText(content->size()) + " to " + AddressText(image.size() - 1);
        result.message = file.string() + " holds " + std::to_string(content->size()) + " bytes, fewer than the chip's " +
                         std::to_string(image.size()) + ": " + Uncovered(addresses, one, uncovered);
    }
    return result;
}

// The first few stretches are named; a file of many small records would otherwise fill the screen.
constexpr std::size_t NAMED_RANGES = 3;

std::string RangeText(const AddressRange& range) {
    return range.first == range.last ? AddressText(range.first) : AddressText(range.first) + " to " + AddressText(range.last);
}

// As a short binary file is told: which addresses of the image a hex file left as they were.
std::string KeptText(const std::filesystem::path& file, const std::vector<AddressRange>& kept, std::size_t size,
                     EUncoveredBytes uncovered) {
    std::size_t keptBytes = 0;
    // Both ends of a range belong to it, hence the + 1: 0080 to 00FF is 128 bytes. The ranges must
    // be disjoint and lie within the image, or the subtraction below would give a wrong count.
    for (const AddressRange& range : kept) keptBytes += range.last - range.first + 1;
    const std::size_t given = size - keptBytes;
    std::string text = file.string() + " gives " + (given == 0 ? "none" : std::to_string(given)) + " of the chip's " +
                       std::to_string(size) + " bytes: ";
    const std::size_t named = std::min(kept.size(), NAMED_RANGES);
    std::string ranges;
    for (std::size_t i = 0; i < named; ++i) {
        // The last joint is "and" when every stretch is named, as in "A, B and C". With five
        // stretches it stays a comma, because "and 2 more stretches" follows.
        if (i > 0) ranges += i + 1 == named && kept.size() <= NAMED_RANGES ? " and " : ", ";
        ranges += RangeText(kept[i]);
    }
    if (kept.size() <= NAMED_RANGES) {
        // The singular needs one stretch that is also one address long.
        const bool one = kept.size() == 1 && kept.front().first == kept.front().last;
        return text + Uncovered(ranges, one, uncovered);
    }
    return text + Uncovered(ranges + " and " + std::to_string(kept.size() - named) + " more stretches", false, uncovered);
}

BufferFileResult SaveBinaryFile(const std::filesystem::path& file, std::span<const std::uint8_t> image) {
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    if (const std::error_code error = fileio::WriteFileAtomically(file, bytes))
        return BufferFileResult::Failed(fileio::CannotWriteText(file, error));
    return {};
}

}  // namespace

bool IsBinaryFileName(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    const std::size_t dot = name.rfind('.');
    // Must come before the substr: npos + 1 wraps to 0, so a file named just "bin" would pass as
    // binary.
    if (dot == std::string::npos) return false;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    return extension == "bin" || extension == "BIN";
}

BufferFileResult LoadBufferFile(const std::filesystem::path& file, std::span<std::uint8_t> image,
                                EUncoveredBytes uncovered) {
    // Without this, a binary file with any content would be reported as lying past the end of a
    // chip of 0 bytes.
    if (image.empty()) return {};
    if (IsBinaryFileName(file)) return LoadBinaryFile(file, image, uncovered);
    // A message from the hex load itself is not lost: it follows the text about the kept bytes, on
    // a new line.
    BufferFileResult result = LoadHexFile(file, image);
    // A WRITE after it would mix the file with the image that was there before.
    if (result.ok && !result.kept.empty())
        result.message =
            KeptText(file, result.kept, image.size(), uncovered) + (result.message.empty() ? "" : "\n") + result.message;
    return result;
}

BufferFileResult SaveBufferFile(const std::filesystem::path& file, std::span<const std::uint8_t> image) {
    return IsBinaryFileName(file) ? SaveBinaryFile(file, image) : SaveHexFile(file, image);
}

}  // namespace programmer
