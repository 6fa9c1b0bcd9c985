/*
 * Keeps the next serial number as key=value lines, together with the spec it was counted for.
 * ReadSerialState passes the whole content through SplitLines, parses the values, compares them
 * with the caller's spec and accepts the next number only if whole steps from the start reach it.
 * WriteSerialState writes the same keys from Values, which also words the current side of a
 * mismatch message. A missing file starts the count, while a damaged or differing one is refused.
 */
#include "production/serial_state_file.h"

// Project
#include "common/atomic_file.h"
#include "production/number_text.h"
#include "programmer/file_result.h"

// Standard
#include <array>
#include <optional>
#include <string_view>
#include <system_error>

namespace production {

namespace {

// A state file is a hundred bytes or so; anything far larger is not one, and is not read whole.
constexpr std::uintmax_t LARGEST_STATE_FILE = 4096;

// KEYS, Values and the arrays in ReadSerialState all follow this order. NEXT must stay the last
// key, because the comparison with the spec covers exactly the keys before it.
enum Key { ADDRESS, BYTES, FORMAT, START, STEP, NEXT, KEY_COUNT };
constexpr std::array<std::string_view, KEY_COUNT> KEYS = {"address", "bytes", "format", "start", "step", "next"};

// Each value as the file holds it, so that a difference reads the way the file is written.
std::array<std::string, KEY_COUNT> Values(const SerialSpec& spec, std::uint64_t next) {
    return {HexNumber(spec.address), std::to_string(spec.bytes), std::string(SerialFormatWord(spec.format)),
            std::to_string(spec.start), std::to_string(spec.step), std::to_string(next)};
}

// The carriage return counts as a blank, so a file saved with Windows line ends reads the same.
std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view BLANKS = " \t\r";
    const std::size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

std::string WhatNext(const SerialSpec& spec) {
    return " Remove it to count from " + std::to_string(spec.start) +
           " again, or name another file with --serial-state.";
}

SerialState Damaged(const std::filesystem::path& file, const SerialSpec& spec, const std::string& why) {
    return {SerialStateStatus::Refused, 0,
            "The serial-number state file " + file.string() + " is damaged: " + why + "." + WhatNext(spec)};
}

// The six values of the file, or the first thing that is wrong with it.
struct FileValues {
    std::array<std::string, KEY_COUNT> text;
    std::string error;
};

// Takes the keys in any order and stops at the first fault; without an error, each key was given
// exactly once. A value may still be empty here, and ReadSerialState refuses it when parsing.
FileValues SplitLines(std::string_view content) {
    FileValues values;
    std::array<bool, KEY_COUNT> seen{};
    std::size_t lineNumber = 0;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        const std::string_view line = Trimmed(content.substr(0, end));
        // The last line may lack its newline; everything left is then removed, which ends the
        // loop.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        const std::string where = "line " + std::to_string(lineNumber);
        if (equals == std::string_view::npos) return {{}, where + " is not key=value"};
        const std::string_view key = Trimmed(line.substr(0, equals));
        std::size_t index = 0;
        while (index < KEY_COUNT && KEYS[index] != key) ++index;
        if (index == KEY_COUNT) return {{}, where + " has the unknown key \"" + std::string(key) + "\""};
        if (seen[index]) return {{}, where + " gives " + std::string(key) + " a second time"};
        seen[index] = true;
        values.text[index] = Trimmed(line.substr(equals + 1));
    }
    for (std::size_t index = 0; index < KEY_COUNT; ++index)
        if (!seen[index]) return {{}, "it has no " + std::string(KEYS[index]) + "= line"};
    return values;
}

}  // namespace

std::filesystem::path DefaultSerialStatePath(const std::filesystem::path& imageFile) {
    std::filesystem::path state = imageFile;
    // Added after the whole name instead of replacing the extension, so image.bin and image.hex
    // get separate counts, in image.bin.serial and image.hex.serial.
    state += ".serial";
    return state;
}

SerialState ReadSerialState(const std::filesystem::path& file, const SerialSpec& spec) {
    std::error_code error;
    const std::optional<std::string> content = fileio::ReadWholeFile(file, &error, LARGEST_STATE_FILE);
    if (!content) {
        // Only a missing file starts the count. Treating another read error the same way would go
        // back to START and could repeat numbers already stamped.
        if (error == std::errc::no_such_file_or_directory) return {SerialStateStatus::Fresh, spec.start, {}};
        if (error == fileio::FileError::TooLarge)
            return Damaged(file, spec, "it is larger than " + std::to_string(LARGEST_STATE_FILE) + " bytes");
        return {SerialStateStatus::CannotRead, 0, programmer::CannotReadText(file, error)};
    }
    const FileValues values = SplitLines(*content);
    if (!values.error.empty()) return Damaged(file, spec, values.error);

    // Compared as numbers, so that a person's edit from 0x10 to 16 changes nothing.
    std::array<std::uint64_t, KEY_COUNT> numbers{};
    for (std::size_t index = 0; index < KEY_COUNT; ++index) {
        // The format is a word and is parsed after the loop; its slot in numbers stays 0 and is
        // not read.
        if (index == FORMAT) continue;
        const std::optional<std::uint64_t> number = ParseNumber(values.text[index]);
        if (!number)
            return Damaged(file, spec, std::string(KEYS[index]) + "=" + values.text[index] + " is not a number");
        numbers[index] = *number;
    }
    const SerialFormatInput format = ParseSerialFormat(values.text[FORMAT]);
    if (!format.error.empty()) return Damaged(file, spec, "format=" + values.text[FORMAT] + " is not le, be or ascii");

    // The 0 only fills the place of next, which the comparison below does not reach.
    const std::array<std::string, KEY_COUNT> wanted = Values(spec, 0);
    const std::array<bool, NEXT> same = {numbers[ADDRESS] == spec.address, numbers[BYTES] == spec.bytes,
                                         format.format == spec.format, numbers[START] == spec.start,
                                         numbers[STEP] == spec.step};
    std::string differences;
    // Collects all the differences instead of stopping at the first, as in "bytes 4 in the file, 2
    // now; step 1 in the file, 5 now".
    for (std::size_t index = 0; index < NEXT; ++index) {
        if (same[index]) continue;
        if (!differences.empty()) differences += "; ";
        differences += std::string(KEYS[index]) + " " + values.text[index] + " in the file, " + wanted[index] + " now";
    }
    if (!differences.empty())
        return {SerialStateStatus::Refused, 0,
                "The serial-number state file " + file.string() + " was counted for another --serial: " +
                    differences + "." + WhatNext(spec)};

    const std::uint64_t next = numbers[NEXT];
    // The first test keeps the unsigned subtraction from wrapping. With start 1000 and step 5,
    // 1010 passes and 1012 is refused. The spec's step must not be 0 here, as ParseSerialSpec
    // ensures for the specs it accepts.
    if (next < spec.start || (next - spec.start) % spec.step != 0)
        return Damaged(file, spec, "next=" + values.text[NEXT] + " is not start plus a whole number of steps");
    return {SerialStateStatus::Continued, next, {}};
}

std::string WriteSerialState(const std::filesystem::path& file, const SerialSpec& spec, std::uint64_t next) {
    const std::array<std::string, KEY_COUNT> values = Values(spec, next);
    // SplitLines skips this line on reading because it starts with '#'.
    std::string content = "# Serial numbers of a production run: the next chip gets \"next\".\n";
    for (std::size_t index = 0; index < KEY_COUNT; ++index)
        content += std::string(KEYS[index]) + "=" + values[index] + "\n";
    if (const std::error_code error = fileio::WriteFileAtomically(file, content))
        return fileio::CannotWriteText(file, error);
    return {};
}

}  // namespace production
