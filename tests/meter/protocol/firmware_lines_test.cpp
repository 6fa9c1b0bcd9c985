#include "protocol/firmware_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Every line the loader is sent, cut until the image is used up.
std::vector<std::string> AllLines(const std::vector<std::uint8_t>& image) {
    std::vector<std::string> lines;
    std::size_t position = 0;
    while (position < image.size()) {
        const protocol::FirmwareLine line = protocol::CutFirmwareLine(image, position);
        EXPECT_GT(line.nextPosition, position);
        lines.emplace_back(line.bytes.begin(), line.bytes.end());
        position = line.nextPosition;
    }
    return lines;
}

TEST(FirmwareLinesTest, CarriageReturnIsDroppedAndLineFeedOpensNextLine) {
    const auto image = Bytes(":020000040000FA\r\n:0400000012345678E8\r\n:00000001FF\r\n");
    EXPECT_EQ(AllLines(image),
              (std::vector<std::string>{":020000040000FA", "\n:0400000012345678E8", "\n:00000001FF", "\n"}));

    // After the third record the position stands on the last line feed.
    std::size_t position = 0;
    for (int line = 0; line < 3; ++line) position = protocol::CutFirmwareLine(image, position).nextPosition;
    EXPECT_EQ(position, image.size() - 1);
}

TEST(FirmwareLinesTest, NeverReadsPastTheImage) {
    // Sized exactly, so that a read past the end shows under the address sanitizer.
    const auto noFinalReturn = Bytes(":00000001FF\r\n:00000001FF");
    EXPECT_EQ(AllLines(noFinalReturn), (std::vector<std::string>{":00000001FF", "\n:00000001FF"}));
    const protocol::FirmwareLine last = protocol::CutFirmwareLine(noFinalReturn, 13);
    EXPECT_EQ(last.nextPosition, noFinalReturn.size());

    // A request after the whole image has gone gets an empty line, also from a position beyond it.
    for (const std::size_t beyond : {noFinalReturn.size(), noFinalReturn.size() + 5}) {
        const protocol::FirmwareLine line = protocol::CutFirmwareLine(noFinalReturn, beyond);
        EXPECT_TRUE(line.bytes.empty());
        EXPECT_EQ(line.nextPosition, noFinalReturn.size());
    }
    EXPECT_TRUE(protocol::CutFirmwareLine({}, 0).bytes.empty());
}

TEST(FirmwareLinesTest, EmptyLinesAndBareLineFeeds) {
    EXPECT_EQ(AllLines(Bytes("\r\r:01\r")), (std::vector<std::string>{"", "", ":01"}));
}

// A file whose lines end in a line feed alone goes out as its copy with carriage returns would: the same
// lines, each later one opened by the line feed.
TEST(FirmwareLinesTest, LineFeedsAloneCutAsTheirCarriageReturnCopy) {
    const std::string_view files[] = {
        ":020000040000FA\n:0400000012345678E8\n:00000001FF\n",
        ":01\n:02",          // no line end at the close
        ":01\n\n:02\n\n",      // empty lines
        ":01\r\n:02\n:03\r\n",  // both line ends in one file
    };
    for (const std::string_view file : files) {
        std::string carriageReturns;
        for (std::size_t at = 0; at < file.size(); ++at) {
            if (file[at] == '\n' && (at == 0 || file[at - 1] != '\r')) carriageReturns += '\r';
            carriageReturns += file[at];
        }
        EXPECT_EQ(AllLines(Bytes(file)), AllLines(Bytes(carriageReturns))) << file;
    }
    EXPECT_EQ(AllLines(Bytes(files[0])),
              (std::vector<std::string>{":020000040000FA", "\n:0400000012345678E8", "\n:00000001FF", "\n"}));
}

}  // namespace
