#include "programmer/hex_file.h"

// Project
#include "common/atomic_file.h"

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
#include <optional>
#include <string_view>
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

enum class HexFormat { Intel, Motorola };

// Told by the first character that is not blank: every Intel HEX record starts with ':', every S-record
// with 'S'.
std::optional<HexFormat> FormatOf(std::string_view content) {
    const std::size_t first = content.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return std::nullopt;
    if (content[first] == ':') return HexFormat::Intel;
    if (content[first] == 'S') return HexFormat::Motorola;
    return std::nullopt;
}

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

struct Parse {
    std::optional<std::string> problem;  // why the file was refused
    std::vector<std::string> warnings;
    std::size_t bytesLeftOut = 0;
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
    try {
        const srecord::input::pointer input = format == HexFormat::Intel
                                                  ? srecord::input_file_intel::create(copyName)
                                                  : srecord::input_file_motorola::create(copyName);
        input->set_quit(quit);
        srecord::record record;
        while (input->read(record)) {
            if (record.get_type() != srecord::record::type_data) continue;
            const std::uint64_t start = record.get_address();
            for (std::size_t i = 0; i < record.get_length(); ++i) {
                if (start + i < image.size())
                    image[start + i] = record.get_data()[i];
                else
                    ++parse.bytesLeftOut;
            }
        }
    } catch (const CollectingQuit::Stop&) {
        parse.problem = quit.Messages().empty() ? "malformed" : LineMessage(quit.Messages().back(), copyName);
        return parse;
    } catch (const std::exception& error) {
        parse.problem = error.what();
        return parse;
    }
    for (const std::string& message : quit.Messages()) parse.warnings.push_back(LineMessage(message, copyName));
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
    const std::optional<HexFormat> format = FormatOf(content);
    if (!format)
        return BufferFileResult::Failed("Cannot load file " + name +
                                        ": it is neither an Intel HEX nor a Motorola S-record file");

    std::vector<std::uint8_t> scratch(image.begin(), image.end());
    const Parse parse = ParseRecords(content, *format, scratch);
    if (parse.problem) return BufferFileResult::Failed("Cannot load file " + name + ": " + *parse.problem);
    std::copy(scratch.begin(), scratch.end(), image.begin());

    BufferFileResult result;
    result.bytesLeftOut = parse.bytesLeftOut;
    if (parse.bytesLeftOut > 0)
        result.message = std::to_string(parse.bytesLeftOut) + " bytes of " + name +
                         " lie at or past the end of the chip (" + std::to_string(image.size()) +
                         " bytes) and were not loaded.";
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
        return BufferFileResult::Failed("Cannot write file " + file.string() +
                                        ": the image is too large for Intel HEX addresses");
    if (const std::error_code error = fileio::WriteFileAtomically(file, IntelHexText(image)))
        return BufferFileResult::Failed(CannotWriteText(file, error));
    return {};
}

}  // namespace programmer
