/*
 * Checks the line-by-line test a firmware file must pass before it can be sent to the instrument.
 * Each case is a whole file as text, passed through Check, which returns nothing for an acceptable
 * file or the first fault with its line number, counted from 1. The shared records below are well
 * formed, so a case built from them fails only for what it adds or leaves out.
 */
#include "programmer/firmware_check.h"

// Standard
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace programmer {

// GoogleTest finds this by argument-dependent lookup, so it must stand in the fault's own
// namespace, outside the unnamed one. Without it a failed comparison would print raw bytes.
void PrintTo(const FirmwareFault& fault, std::ostream* out) { *out << "line " << fault.line << ": " << fault.reason; }

namespace {

// Passes the length along with the pointer, so a zero byte inside the text is checked like any
// other and does not end it.
std::optional<FirmwareFault> Check(const std::string& text) {
    return CheckFirmwareHex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The checksum brings the sum of all the record's bytes to zero modulo 256: 04 + 01 + 02 + 03 + 04
// = 0E, and 0E + F2 = 100.
const std::string DATA_1 = ":0400000001020304F2";
const std::string DATA_2 = ":0400040005060708DE";
const std::string END = ":00000001FF";

// No data record is required: the end record alone passes. The last file holds address and start
// records of types 02 to 05, with no data.
TEST(CheckFirmwareHex, FilesTheLoaderCanTake) {
    for (const std::string& file : {
             DATA_1 + "\r\n" + DATA_2 + "\r\n" + END + "\r\n",
             DATA_1 + "\r" + END,                                  // carriage returns alone, no line end at the close
             ":020000040000FA\r\n:0400000001020304f2\r\n" + END + "\r\n\r\n\n",  // lower case; blank lines after the end
             END + "\r\n",
             DATA_1 + "\n" + DATA_2 + "\n" + END + "\n",           // line feeds alone, as most toolchains write
             DATA_1 + "\r\n" + END + "\r\n\x1A",                  // DOS's end-of-file mark closing the file
             ":020000021000EC\r\n:0400000300001234B3\r\n:020000040001F9\r\n:0400000500001234B1\r\n" + END,
         }) {
        EXPECT_EQ(Check(file), std::nullopt) << file;
    }
}

// Records with a wrong count, type, length or address carry a correct checksum, so the named fault
// is the only one to find. A missing end record is reported on the line after the last, 3 for a
// file of two lines and 1 for an empty file. The 0x1A mark is accepted only as the very last byte:
// with a line end after it, it is text after the end record.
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
        {DATA_1 + "\r\n" + END + "\r\n\x1A\r\n", {3, "text after the end record of line 2"}},
        {DATA_1 + "\r\n\x1A" + END + "\r\n", {2, "the line starts with the byte 0x1A, not with the ':' of a record"}},
        // Records whose length or address field does not fit their type.
        {":0100000100FE\r\n", {1, "a record of type 01 must hold 0 data bytes, not 1"}},
        {":00000004FC\r\n" + END, {1, "a record of type 04 must hold 2 data bytes, not 0"}},
        {":00000005FB\r\n" + END, {1, "a record of type 05 must hold 4 data bytes, not 0"}},
        {":0300000200000FEC\r\n" + END, {1, "a record of type 02 must hold 2 data bytes, not 3"}},
        {":020001020000FB\r\n" + END, {1, "a record of type 02 has the address 0001 where it must be 0000"}},
        {":020000030000FB\r\n" + END, {1, "a record of type 03 must hold 4 data bytes, not 2"}},
    };
    for (const Case& test : cases) {
        // Wrapping the expected fault in an optional makes a wrongly accepted file an ordinary
        // mismatch, printed with the file's text.
        EXPECT_EQ(Check(test.file), std::optional<FirmwareFault>(test.fault)) << test.file;
    }
}

}  // namespace
}  // namespace programmer
