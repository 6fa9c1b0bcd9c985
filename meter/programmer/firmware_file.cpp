/*
 * Reads a firmware file whole and hands out its bytes only once the hex check has passed. The read
 * applies the size limit, then an empty file is refused, then the records are checked. Each
 * failure returns with ok still false, a message and no bytes.
 */
#include "programmer/firmware_file.h"

// Project
#include "common/atomic_file.h"
#include "programmer/file_result.h"
#include "programmer/firmware_check.h"

// Standard
#include <optional>

namespace programmer {

FirmwareFile ReadFirmwareFile(const std::filesystem::path& file) {
    FirmwareFile result;
    std::error_code error;
    const std::optional<std::string> content = fileio::ReadWholeFile(file, &error, LARGEST_FILE_READ);
    if (!content) {
        result.message = CannotReadText(file, error);
        return result;
    }
    // Tested before the records, since the hex check would report an empty file as lacking its end
    // record.
    if (content->empty()) {
        result.message = "The firmware file " + file.string() + " is empty: there is nothing to send.";
        return result;
    }
    result.bytes.assign(content->begin(), content->end());
    if (const std::optional<FirmwareFault> fault = CheckFirmwareHex(result.bytes)) {
        result.bytes.clear();
        result.message = "The firmware file " + file.string() + " is not Intel HEX that the instrument can take: line " +
                         std::to_string(fault->line) + ": " + fault->reason + ". Nothing was sent.";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace programmer
