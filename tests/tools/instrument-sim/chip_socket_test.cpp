// The chip in the socket, through the instrument's chip exchanges.

#include "instrument-sim/instrument.h"
#include "instrument_driver.h"

#include "common/atomic_file.h"
#include "protocol/command_bytes.h"
#include "protocol/protocol.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <numeric>
#include <string>

namespace {

using namespace std::chrono_literals;
using simtest::CInstrumentDriver;
using Bytes = std::vector<std::uint8_t>;

// An I2C block for a chip of `size` bytes; its clock pin 3 puts the value 4 at index 4, where a
// reader that takes the first byte equal to its position as the length would stop.
Bytes Block(std::uint16_t size) {
    // The length stands at index 1 and 2, low byte first: a size of 24 gives 0x18, 0x00.
    return {0x80, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8), 0x01, 0x04, 0x10,
            0x10, 0x08, 0xA0, 0x00, 0x10, 0x00};
}

class ChipSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folder.
        m_folder = std::filesystem::temp_directory_path() /
                   ("chip_socket_test_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    sim::InstrumentConfig Config(bool writeProtected = false) const {
        sim::InstrumentConfig config;
        // Only the path is set. The file does not exist until a test or the instrument writes it,
        // so a chip starts blank by default.
        config.chipImage = Image();
        config.chipWriteProtected = writeProtected;
        return config;
    }
    std::filesystem::path Image() const { return m_folder / "chip.bin"; }

    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with a
    // chip that was not set up.
    static void SetUpChip(CInstrumentDriver& instrument, const Bytes& block) {
        ASSERT_EQ(instrument.Exchange(*protocol::ChipSetupCommand(block)), Bytes{protocol::REPLY_CHIP_SETUP});
    }

    // Writes `image` as the meter does, 8 bytes on every '.'; returns every reply.
    static Bytes Write(CInstrumentDriver& instrument, const Bytes& image) {
        // The command itself is answered first, with '.' when the instrument wants data, so the
        // replies hold one entry before any chunk is sent.
        Bytes replies = instrument.Exchange({protocol::CMD_CHIP_WRITE});
        std::size_t position = 0;
        // Any last reply other than '.' ends the transfer, be it the final 'S' or an error. An
        // empty reply breaks out below, since replies would still end in the old '.' and the loop
        // would go on sending.
        while (!replies.empty() && replies.back() == protocol::REPLY_NEXT) {
            const std::span<const std::uint8_t> chunk = protocol::ChipWriteChunk(image, position);
            position += chunk.size();
            const Bytes reply = instrument.Exchange({chunk.begin(), chunk.end()});
            if (reply.empty()) break;
            replies.insert(replies.end(), reply.begin(), reply.end());
        }
        return replies;
    }

    // Counts from 1, so that each byte differs from its index and, in these short images, from the
    // 0xFF of an erased chip.
    static Bytes Counting(std::size_t size) {
        Bytes bytes(size);
        std::iota(bytes.begin(), bytes.end(), 1);
        return bytes;
    }

    std::filesystem::path m_folder;
};

TEST_F(ChipSocketTest, BlankChipReadsErased) {
    CInstrumentDriver instrument(Config());
    SetUpChip(instrument, Block(16));
    // With no image file there, all 16 bytes read as 0xFF.
    EXPECT_EQ(instrument.Exchange({protocol::CMD_CHIP_READ}), Bytes(16, 0xFF));
}

TEST_F(ChipSocketTest, BlockEndsOnlyAtItsLengthByte) {
    CInstrumentDriver instrument(Config());
    // Sent a byte a millisecond, well within the quiet time that ends a block.
    const Bytes setup = *protocol::ChipSetupCommand(Block(24));
    // The clock moves between bytes but the instrument is not advanced until Collect, so the
    // single reply shows that the 24-byte setup was taken as one block.
    for (const std::uint8_t byte : setup) {
        instrument.Send({byte});
        instrument.Wait(1ms);
    }
    EXPECT_EQ(instrument.Collect(), Bytes{protocol::REPLY_CHIP_SETUP});
    EXPECT_EQ(instrument.Exchange({protocol::CMD_CHIP_READ}).size(), 24u);

    // A block of another length, and one that ends in a byte equal to its position.
    SetUpChip(instrument, {0x00, 0x05, 0x00});
    // The number of bytes read back tells which length the instrument took from the block, here
    // 0x05, 0x00 at index 1 and 2.
    EXPECT_EQ(instrument.Exchange({protocol::CMD_CHIP_READ}).size(), 5u);
    SetUpChip(instrument, {0x00, 0x03, 0x00, 0x03});
    EXPECT_EQ(instrument.Exchange({protocol::CMD_CHIP_READ}).size(), 3u);
}

TEST_F(ChipSocketTest, WriteGoesInChunksAndPersists) {
    {
        CInstrumentDriver instrument(Config());
        SetUpChip(instrument, Block(20));
        // 20 bytes go as chunks of 8, 8 and 4. The command and the first two chunks are each
        // answered with '.', the last chunk with 'S'.
        EXPECT_EQ(Write(instrument, Counting(20)), (Bytes{'.', '.', '.', 'S'}));
        EXPECT_EQ(instrument.Exchange({protocol::CMD_CHIP_READ}), Counting(20));
    }
    // Another instrument on the same image file finds the chip written.
    CInstrumentDriver later(Config());
    // The new instrument needs its own setup before it can read, as only the content is kept in
    // the file.
    SetUpChip(later, Block(20));
    EXPECT_EQ(later.Exchange({protocol::CMD_CHIP_READ}), Counting(20));
    const std::optional<std::string> file = fileio::ReadWholeFile(Image());
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(Bytes(file->begin(), file->end()), Counting(20));
}

TEST_F(ChipSocketTest, SmallerChipKeepsTheRestOfTheImage) {
    // A false result means that the file was written.
    ASSERT_FALSE(fileio::WriteFileAtomically(Image(), std::string(32, '\xAA')));
    CInstrumentDriver instrument(Config());
    SetUpChip(instrument, Block(16));
    EXPECT_EQ(Write(instrument, Counting(16)), (Bytes{'.', '.', 'S'}));
    Bytes expected = Counting(16);
    // The first 16 bytes are the new ones and the other 16 remain 0xAA from the old image; the
    // chip is set up again as 32 bytes to make them readable.
    expected.resize(32, 0xAA);
    SetUpChip(instrument, Block(32));
    EXPECT_EQ(instrument.Exchange({protocol::CMD_CHIP_READ}), expected);
}

TEST_F(ChipSocketTest, WriteProtectedChipAnswersButKeepsItsContent) {
    CInstrumentDriver instrument(Config(true));
    SetUpChip(instrument, Block(8));
    // The replies are the same as for a writable chip, so only reading back reveals the
    // protection. No image file may appear either.
    EXPECT_EQ(Write(instrument, Counting(8)), (Bytes{'.', 'S'}));
    EXPECT_EQ(instrument.Exchange({protocol::CMD_CHIP_READ}), Bytes(8, 0xFF));
    EXPECT_FALSE(std::filesystem::exists(Image()));
}

TEST_F(ChipSocketTest, EmptyChipIsWrittenAtOnce) {
    CInstrumentDriver instrument(Config());
    SetUpChip(instrument, Block(0));
    // With a length of zero there is no chunk to ask for, so the final reply comes straight after
    // the command, without a '.'.
    EXPECT_EQ(instrument.Exchange({protocol::CMD_CHIP_WRITE}), Bytes{protocol::REPLY_DONE});
    EXPECT_EQ(instrument.Exchange({protocol::CMD_CHIP_READ}), Bytes{});
}

TEST_F(ChipSocketTest, ImageThatCannotBeStoredFailsTheWrite) {
    sim::InstrumentConfig config;
    // The parent folder is never created, so the image cannot be saved there.
    config.chipImage = m_folder / "missing folder" / "chip.bin";
    CInstrumentDriver instrument(config);
    SetUpChip(instrument, Block(8));
    // The '.' answers the command, before there is anything to store; the error then takes the
    // place of 'S' after the only chunk.
    EXPECT_EQ(Write(instrument, Counting(8)), (Bytes{'.', sim::ERROR_REPLY}));
}

TEST_F(ChipSocketTest, WithoutImageFileTheChipLivesInMemory) {
    // The default config names no image, so the read below can only come from what this instrument
    // holds itself. The 12 bytes go as chunks of 8 and 4.
    CInstrumentDriver instrument;
    SetUpChip(instrument, Block(12));
    EXPECT_EQ(Write(instrument, Counting(12)), (Bytes{'.', '.', 'S'}));
    EXPECT_EQ(instrument.Exchange({protocol::CMD_CHIP_READ}), Counting(12));
}

}  // namespace
