#include "programmer/hex_file.h"

// Project
#include "common/atomic_file.h"
#include "programmer/hex_data_map.h"
#include "programmer/hex_text.h"

// srecord
#include <srecord/input/file/intel.h>
#include <srecord/quit.h>
#include <srecord/record.h>

// Standard
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// System
#include <sys/mman.h>
#include <unistd.h>

namespace srecord {
// The library has its S-record reader, but Debian's libsrecord-dev leaves out the header that declares
// it (srecord/input/file/srecord.h); this is the one member we use, as the library defines it.
class input_file_motorola : public input_file {
public:
    static pointer create(const std::string& file_name);
};
}  // namespace srecord

namespace programmer {

namespace {

constexpr std::size_t kBytesPerRecord = 16;
constexpr std::uint64_t kIntelHexLimit = std::uint64_t{1} << 32;
constexpr std::uint8_t kDataRecord = 0x00;
constexpr std::uint8_t kEndRecord = 0x01;
constexpr std::uint8_t kExtendedLinearAddress = 0x04;

// srecord's words for a file with nothing in it, which its Intel HEX reader takes for a fault: an image
// file that sets nothing, as SAVE writes for an empty image, is a file like any other.
constexpr std::string_view kNoData = "file contains no data";
// What srecord says of a file that is whole for a chip image: no header to name the file, nothing in it.
constexpr std::string_view kNoise[] = {"no header record", kNoData};
// srecord's S-record reader misses the start address that the end record (S7, S8 or S9) carries; what
// matters for a chip image is that the end is missing, as it is when a file was cut short.
constexpr std::string_view kNoStartAddress = "no execution start address record";
constexpr std::string_view kNoEndRecord = "no end record (S7, S8 or S9): the file may have been cut short";

std::string Formatted(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// srecord's way out of a malformed file is to end the process. This one keeps its messages instead and
// leaves the reader by an exception that the load catches: the last message before a stop is its
// reason, every other one a warning.
class CollectingQuit final : public srecord::quit {
public:
    struct Stop {};

    [[nodiscard]] const std::vector<std::string>& Messages() const { return m_messages; }

private:
    void message_v(const char* format, va_list args) override { m_messages.push_back(Formatted(format, args)); }
    [[noreturn]] void exit(int) override { throw Stop{}; }

    std::vector<std::string> m_messages;
};

// srecord opens its input by name, with an open that waits on a pipe and no look at the kind of file.
// It reads a private in-memory copy of the bytes already read instead, so it parses exactly what was
// checked, and nothing that takes the file's place meanwhile can make it wait.
class MemoryFile {
public:
    MemoryFile() : m_fd(::memfd_create("hex-file", MFD_CLOEXEC)), m_createError(m_fd < 0 ? errno : 0) {}
    ~MemoryFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    [[nodiscard]] std::error_code Fill(std::string_view content) const {
        if (m_fd < 0) return {m_createError, std::generic_category()};
        while (!content.empty()) {
            const ssize_t written = ::write(m_fd, content.data(), content.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return {errno, std::generic_category()};
            }
            content.remove_prefix(static_cast<std::size_t>(written));
        }
        return {};
    }
    [[nodiscard]] std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
    int m_createError;
};

// srecord's "<name>: <line>: [warning: ]<text>" as "line <line>: <text>", without the name of the
// in-memory copy; a message of another shape is kept as it is, less that name.
std::string LineMessage(std::string_view message, std::string_view copyName) {
    if (message.starts_with(copyName) && message.substr(copyName.size()).starts_with(": "))
        message.remove_prefix(copyName.size() + 2);
    std::string line;
    const std::size_t digits = message.find_first_not_of("0123456789");
    if (digits != 0 && digits != std::string_view::npos && message.substr(digits).starts_with(": ")) {
        line = "line " + std::string(message.substr(0, digits)) + ": ";
        message.remove_prefix(digits + 2);
    }
    constexpr std::string_view kWarning = "warning: ";
    if (message.starts_with(kWarning)) message.remove_prefix(kWarning.size());
    return line + std::string(message);
}

bool IsNoise(std::string_view message) {
    return std::any_of(std::begin(kNoise), std::end(kNoise),
                       [&](std::string_view noise) { return message.ends_with(noise); });
}

// The line the reader stands on, from its "<name>: <line>".
int LineOf(const srecord::input& input, std::string_view copyName) {
    const std::string where = input.filename_and_line();
    std::string_view number = where;
    if (!number.starts_with(copyName) || !number.substr(copyName.size()).starts_with(": ")) return 0;
    number.remove_prefix(copyName.size() + 2);
    int line = 0;
    for (const char digit : number) {
        if (digit < '0' || digit > '9') break;
        line = line * 10 + (digit - '0');
    }
    return line;
}

std::string HexByte(std::uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

std::string ClashText(const CHexDataMap::Clash& clash) {
    char address[16];
    std::snprintf(address, sizeof address, "%.6llX", static_cast<unsigned long long>(clash.address));
    return "line " + std::to_string(clash.line) + " gives " + HexByte(clash.byte) + " for address " + address +
           ", where line " + std::to_string(clash.earlierLine) + " gave " + HexByte(clash.earlierByte);
}

std::string RepeatText(const CHexDataMap& records) {
    const std::optional<CHexDataMap::Repeat> repeat = records.FirstRepeat();
    if (!repeat) return {};
    std::string text = "line " + std::to_string(repeat->line) + " gives again bytes that line " +
                       std::to_string(repeat->earlierLine) + " gave";
    if (const std::size_t more = records.RepeatingRecords() - 1; more > 0)
        text += " (and " + std::to_string(more) + (more == 1 ? " more line does" : " more lines do") + " so)";
    return text;
}

struct Parse {
    std::optional<std::string> problem;  // why the file was refused
    std::vector<std::string> warnings;
    std::size_t bytesLeftOut = 0;
    std::vector<AddressRange> kept;  // of the image
};

// Reads the records of `content` into `image`, which is a scratch copy: a refused file may have filled
// part of it.
Parse ParseRecords(std::string_view content, HexFormat format, std::vector<std::uint8_t>& image) {
    Parse parse;
    const MemoryFile copy;
    if (const std::error_code error = copy.Fill(content)) {
        parse.problem = error.message();
        return parse;
    }
    const std::string copyName = copy.Path();
    CollectingQuit quit;
    CHexDataMap records;
    bool anyData = false;
    try {
        const srecord::input::pointer input = format == HexFormat::Intel
                                                  ? srecord::input_file_intel::create(copyName)
                                                  : srecord::input_file_motorola::create(copyName);
        input->set_quit(quit);
        srecord::record record;
        int previousLine = 0;
        std::uint64_t previousEnd = 0;
        while (input->read(record)) {
            if (record.get_type() != srecord::record::type_data) continue;
            anyData = true;
            const std::uint64_t start = record.get_address();
            const std::span<const std::uint8_t> bytes(record.get_data(), record.get_length());
            const int line = LineOf(*input, copyName);
            // srecord carries a record that runs past 4 GiB on at address 0: those bytes lie past any chip.
            const bool wrapped = line == previousLine && previousEnd == kIntelHexLimit && start < previousEnd;
            previousLine = line;
            previousEnd = start + bytes.size();
            if (wrapped) {
                parse.bytesLeftOut += bytes.size();
                continue;
            }
            if (const std::optional<CHexDataMap::Clash> clash = records.Place(start, bytes, line)) {
                parse.problem = ClashText(*clash);
                return parse;
            }
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (start + i < image.size())
                    image[start + i] = bytes[i];
                else
                    ++parse.bytesLeftOut;
            }
        }
    } catch (const CollectingQuit::Stop&) {
        const bool empty = !anyData && !quit.Messages().empty() && quit.Messages().back().ends_with(kNoData);
        if (!empty) {
            parse.problem = quit.Messages().empty() ? "malformed" : LineMessage(quit.Messages().back(), copyName);
            return parse;
        }
    } catch (const std::exception& error) {
        parse.problem = error.what();
        return parse;
    }
    for (const std::string& message : quit.Messages()) {
        if (IsNoise(message)) continue;
        std::string warning = LineMessage(message, copyName);
        if (warning.ends_with(kNoStartAddress))
            warning.replace(warning.size() - kNoStartAddress.size(), kNoStartAddress.size(), kNoEndRecord);
        parse.warnings.push_back(std::move(warning));
    }
    if (const std::string repeat = RepeatText(records); !repeat.empty()) parse.warnings.push_back(repeat);
    for (const auto& [first, last] : records.Uncovered(image.size()))
        parse.kept.push_back({static_cast<std::size_t>(first), static_cast<std::size_t>(last)});
    return parse;
}

void AppendRecord(std::string& text, std::uint8_t type, std::uint16_t address, std::span<const std::uint8_t> data) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::uint8_t sum = 0;
    const auto put = [&](std::uint8_t byte) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
        sum = static_cast<std::uint8_t>(sum + byte);
    };
    text += ':';
    put(static_cast<std::uint8_t>(data.size()));
    put(static_cast<std::uint8_t>(address >> 8));
    put(static_cast<std::uint8_t>(address & 0xFF));
    put(type);
    for (const std::uint8_t byte : data) put(byte);
    put(static_cast<std::uint8_t>(0x100 - sum));
    text += '\n';
}

}  // namespace

BufferFileResult LoadHexFile(const std::filesystem::path& file, std::span<std::uint8_t> image) {
    std::error_code error;
    const std::optional<std::string> content = fileio::ReadWholeFile(file, &error, LARGEST_FILE_READ);
    if (!content) return BufferFileResult::Failed(CannotReadText(file, error));
    return LoadHexText(*content, file.string(), image);
}

BufferFileResult LoadHexText(std::string_view content, const std::string& name, std::span<std::uint8_t> image) {
    const HexText text = PrepareHexText(content);
    if (!text.format)
        return BufferFileResult::Failed("Cannot load file " + name +
                                        ": it is neither an Intel HEX nor a Motorola S-record file");
    if (text.fault) return BufferFileResult::Failed("Cannot load file " + name + ": " + *text.fault);

    std::vector<std::uint8_t> scratch(image.begin(), image.end());
    const Parse parse = ParseRecords(text.readerText, *text.format, scratch);
    if (parse.problem) return BufferFileResult::Failed("Cannot load file " + name + ": " + *parse.problem);
    std::copy(scratch.begin(), scratch.end(), image.begin());

    BufferFileResult result;
    result.bytesLeftOut = parse.bytesLeftOut;
    result.kept = parse.kept;
    if (parse.bytesLeftOut > 0) {
        const bool one = parse.bytesLeftOut == 1;
        result.message = std::to_string(parse.bytesLeftOut) + (one ? " byte of " : " bytes of ") + name +
                         (one ? " lies" : " lie") + " at or past the end of the chip (" + std::to_string(image.size()) +
                         " bytes) and " + (one ? "was" : "were") + " not loaded.";
    }
    for (const std::string& warning : parse.warnings) {
        if (!result.message.empty()) result.message += '\n';
        result.message += "Warning about " + name + ": " + warning;
    }
    return result;
}

std::string IntelHexText(std::span<const std::uint8_t> image) {
    std::string text;
    for (std::size_t offset = 0; offset < image.size(); offset += kBytesPerRecord) {
        if (offset % 0x10000 == 0 && offset > 0) {
            const auto segment = static_cast<std::uint16_t>(offset >> 16);
            const std::uint8_t upper[] = {static_cast<std::uint8_t>(segment >> 8), static_cast<std::uint8_t>(segment)};
            AppendRecord(text, kExtendedLinearAddress, 0, upper);
        }
        AppendRecord(text, kDataRecord, static_cast<std::uint16_t>(offset & 0xFFFF),
                     image.subspan(offset, std::min(kBytesPerRecord, image.size() - offset)));
    }
    AppendRecord(text, kEndRecord, 0, {});
    return text;
}

BufferFileResult SaveHexFile(const std::filesystem::path& file, std::span<const std::uint8_t> image) {
    if (image.size() > kIntelHexLimit)
        return BufferFileResult::Failed(
            fileio::CannotWriteText(file.string(), "the image is too large for Intel HEX addresses"));
    if (const std::error_code error = fileio::WriteFileAtomically(file, IntelHexText(image)))
        return BufferFileResult::Failed(fileio::CannotWriteText(file, error));
    return {};
}

}  // namespace programmer
