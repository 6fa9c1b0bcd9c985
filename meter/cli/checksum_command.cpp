#include "cli/checksum_command.h"

// Project
#include "cli/catalogue_choice.h"
#include "cli/exit_status.h"
#include "common/atomic_file.h"
#include "common/checksums.h"
#include "common/json_line.h"
#include "programmer/buffer_file.h"
#include "programmer/chip_check.h"
#include "programmer/checksum_report.h"
#include "programmer/file_result.h"

// Standard
#include <cstdio>
#include <cstdint>
#include <span>

namespace metercli {

namespace {

std::string Address(std::uint64_t address) {
    char text[24];
    std::snprintf(text, sizeof text, "%.4llX", static_cast<unsigned long long>(address));
    return text;
}

ChecksumOutcome Failed(int status, std::string error) {
    ChecksumOutcome outcome;
    outcome.status = status;
    outcome.error = std::move(error);
    return outcome;
}

}  // namespace

ChecksumOutcome ChecksumCommand(const CliOptions& options) {
    const std::filesystem::path file = options.arguments.front();
    std::vector<std::uint8_t> image;
    ChecksumOutcome outcome;
    if (!options.chip.empty()) {
        const ChosenChip chip = ChooseChip(options.chip, options.catalogueFile);
        if (!chip.error.empty()) return Failed(chip.status, chip.error);
        image.assign(chip.size, programmer::BLANK_BYTE);
        const programmer::BufferFileResult loaded = programmer::LoadBufferFile(file, image, programmer::EUncoveredBytes::SummedBlank);
        if (!loaded.ok) return Failed(EXIT_FILE, loaded.message);
        outcome.note = loaded.message;
    } else if (programmer::IsBinaryFileName(file)) {
        std::error_code error;
        const std::optional<std::string> content = fileio::ReadWholeFile(file, &error, programmer::LARGEST_FILE_READ);
        if (!content) return Failed(EXIT_FILE, programmer::CannotReadText(file, error));
        image.assign(content->begin(), content->end());
    } else {
        return Failed(EXIT_USAGE, file.string() +
                                      " is a hex file, which gives no image size of its own: name the chip with "
                                      "--chip CHIP to sum the image that write would send to it");
    }

    std::span<const std::uint8_t> bytes = image;
    std::uint64_t first = 0;
    if (options.range) {
        if (image.empty() || options.range->last >= image.size())
            return Failed(EXIT_USAGE, "the range " + Address(options.range->first) + " to " +
                                          Address(options.range->last) + " goes past the image's end: " +
                                          (image.empty() ? std::string("it is empty")
                                                         : "its last address is " + Address(image.size() - 1)));
        first = options.range->first;
        bytes = bytes.subspan(first, options.range->last - first + 1);
    }

    const auto all = checksum::AllChecksums(bytes);
    if (options.json) {
        cli::CJsonLine line;
        line.Add("file", file.string()).Add("first", first).Add("bytes", bytes.size());
        if (!bytes.empty()) line.Add("last", first + bytes.size() - 1);
        for (const checksum::SChecksum& each : all) line.Add(each.keyword, checksum::HexValue(each));
        outcome.lines.push_back(line.Text());
        return outcome;
    }
    outcome.lines.push_back("# " + file.string() + " " + programmer::AddressRangeText(first, bytes.size()));
    outcome.lines.push_back("checksum,value");
    for (const checksum::SChecksum& each : all)
        outcome.lines.push_back(std::string(each.keyword) + "," + checksum::HexValue(each));
    return outcome;
}

}  // namespace metercli
