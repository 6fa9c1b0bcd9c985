#pragma once

// meter-cli read, write, verify and blank: the programmer page's exchanges for a chip named from the
// catalogue, with the page's messages.

// Project
#include "catalogue/chip_params.h"
#include "cli/ui/event_loop/cli_job.h"
#include "programmer/chip_image.h"
#include "session/programmer_page_data.h"

// Qt
#include <QTimer>

// Standard
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace metercli {

// A stopped write leaves the instrument waiting for the rest of the image; it gives up on a command left
// half sent after a second without a byte. A program that connected sooner would have its first bytes
// taken as chip data and find no answer, so the program ends only once the instrument listens again.
inline constexpr std::chrono::milliseconds INSTRUMENT_GIVES_UP{1200};

// What stopping now would leave of a chip write under way: "the write was stopped: the chip is incomplete…";
// nothing when no chip write runs.
[[nodiscard]] std::optional<std::string> StoppedChipWriteText(const control::CProtocolEngine& engine);

class CChipJob : public CJob {
public:
    CChipJob(const CliOptions& options, const settings::CProfile& profile, commlink::CPortSettings portSettings);

protected:
    bool Prepare() override;
    void Connected(const std::string& identification) override;
    void Interrupted(int exitStatus) override;

    // The chip's image as the job starts it: blank bytes, with the file over them for write and verify.
    [[nodiscard]] virtual bool LoadImage();
    // Starts the job's exchange; the link is up and idle.
    virtual void StartExchange();
    // The read has filled the image; the bytes it replaced are set aside.
    virtual void ReadDone();
    // A write has ended well.
    virtual void Written();

    void Read(programmer::EChipRead purpose);
    void Write();
    // Compares what was read with what was set aside, says so, and gives the back the image.
    [[nodiscard]] bool ReportVerify(const std::string& job);
    [[nodiscard]] const std::string& ChipName() const { return m_strChip; }
    [[nodiscard]] programmer::CChipImage& Image() { return m_image; }
    [[nodiscard]] const std::vector<std::uint8_t>& FileBytes() const { return m_fileBytes; }

private:
    std::string m_strChip;
    catalogue::ChipParams m_params{};
    // The session's chip image, and the programmer view of it that the job shows.
    programmer::CChipImage& m_image;
    session::CProgrammerPageData& m_page;
    // The file's image, as loaded, for write and verify.
    std::vector<std::uint8_t> m_fileBytes;
    // The chip sends its image without a word of progress: on a terminal the bytes come in are looked at.
    QTimer m_readProgress;
};

}  // namespace metercli
