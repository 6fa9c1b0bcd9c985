#include "programmer/firmware_check.h"

// Standard
#include <string>

#include <gtest/gtest.h>

namespace programmer {
namespace {

std::optional<FirmwareFault> Check(const std::string& text) {
    return CheckFirmwareHex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

const std::string DATA_1 = ":0400000001020304F2";
const std::string DATA_2 = ":0400040005060708DE";
const std::string END = ":00000001FF";

TEST(CheckFirmwareHex, FilesTheLoaderCanTake) {
    for (const std::string& file : {
             DATA_1 + "\r\n" + DATA_2 + "\r\n" + END + "\r\n",
             DATA_1 + "\r" + END,                                  // carriage returns alone, no line end at the close
             ":020000040000FA\r\n:0400000001020304f2\r\n" + END + "\r\n\r\n\n",  // lower case; blank lines after the end
             END + "\r\n",
         }) {
        EXPECT_EQ(Check(file), std::nullopt) << file;
    }
}

TEST(CheckFirmwareHex, FirstFaultyLineAndWhy) {
    struct Case {
        std::string file;
        FirmwareFault fault;
    } cases[] = {
        {DATA_1 + "\r\n:04000400050607081E\r\n" + END + "\r\n", {2, "the checksum is 1E where the record's bytes need DE"}},
        {DATA_1 + "\r\n" + DATA_2 + "\r\n", {3, "the end record (:00000001FF) is missing"}},
        {"", {1, "the end record (:00000001FF) is missing"}},
        {DATA_1 + "\r\n" + END + "\r\n" + std::string(1, '\0'), {3, "text after the end record of line 2"}},
        {DATA_1 + "\r\n\r\n" + END + "\r\n", {2, "an empty line where a record should be"}},
        {"0400000001020304F2\r\n" + END, {1, "the line starts with '0', not with the ':' of a record"}},
        {":04000000010203G4F2\r\n" + END, {1, "'G' is not a hex digit"}},
        {":0400000001020304F\r\n" + END, {1, "the record ends in half a byte"}},
        {":000001\r\n" + END, {1, "the record is too short to hold a count, an address, a type and a checksum"}},
        {":0500000001020304F1\r\n" + END, {1, "the record says 5 data bytes but holds 4"}},
        {":0400000601020304EC\r\n" + END, {1, "the record type 06 is not one of Intel HEX"}},
        {DATA_1 + "\n" + END + "\n",
         {1, "the record does not end with a carriage return, which the instrument's loader needs"}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Check(test.file), std::optional<FirmwareFault>(test.fault)) << test.file;
    }
}

}  // namespace
}  // namespace programmer
