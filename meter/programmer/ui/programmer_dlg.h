#pragma once

// The PROG page: a chip chosen from the catalogue, its memory image in a hex view, the keys that read,
// write and verify the chip, load and save the image as a file, and upgrade the instrument's firmware.
// The page never touches the link; it hands its requests to the window that runs the exchanges.

// Project
#include "catalogue/catalogue_location.h"
#include "catalogue/data_chips.h"
#include "programmer/chip_image.h"
#include "programmer/unsaved_image.h"
#include "settings/profile.h"

// Qt
#include <QString>
#include <QWidget>

// Standard
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

class QAction;
class QComboBox;

namespace hexedit {
class CHexEditWidget;
}

namespace programmer {

class IChipRequests;

// Controls of the page, by resource number.
inline constexpr int ID_HEX_VIEW = 1023;
inline constexpr int ID_READ = 1028;
inline constexpr int ID_WRITE = 1029;
inline constexpr int ID_VERIFY = 1030;
inline constexpr int ID_UPGRADE = 1032;
inline constexpr int ID_LOAD = 1033;
inline constexpr int ID_CHIP = 1034;
inline constexpr int ID_SAVE = 1035;

class CProgrammerDlg : public QWidget {
    Q_OBJECT
public:
    // The file dialogs the page opens; a test puts its own chooser in their place.
    enum class FileDialog { LoadImage, SaveImage, Firmware };
    using FileChooser = std::function<QString(FileDialog)>;

    // The catalogue that `cataloguePlaces` lead to is read once, now. The page shows `image`, which outlives it,
    // and chooses the image's chip again where the catalogue still has it.
    CProgrammerDlg(settings::CProfile profile, const catalogue::CataloguePlaces& cataloguePlaces, CChipImage& image,
                   QWidget* parent);
    ~CProgrammerDlg() override;

    // The window that runs the chip exchanges; set right after the page is made.
    void SetRequests(IChipRequests* requests) { m_pRequests = requests; }
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    void OnSelchangeChip();
    void OnRead();
    void OnWrite();
    void OnVerify();
    void OnLoad();
    void OnSave();
    void OnUpgrade();
    // Read the chip and say whether it is blank, or how it differs from the image; the image stays as it is.
    void OnBlankCheck();
    void OnCompare();
    // A chip read has filled the buffer.
    void OnReadDone();
    // A chip exchange runs, from its request until it has ended or the link is lost: nothing that would
    // change the image or the chip is taken meanwhile.
    void SetExchangeRunning(bool running);

    // The memory image: its size is the chosen chip's size. A read fills it, a write sends it.
    [[nodiscard]] std::span<std::uint8_t> ChipBuffer() { return m_image.Buffer(); }
    [[nodiscard]] int ChipIndex() const { return m_nChipIndex; }
    [[nodiscard]] hexedit::CHexEditWidget& HexView() const { return *m_pHexView; }

private:
    // Asks for a chip read of the chosen chip, the image set aside for what the read is for.
    void RequestRead(EChipRead purpose);
    // The chosen chip can be read or written; otherwise the user is told why not.
    [[nodiscard]] bool ChipReady();
    // A request is refused with a beep while an earlier one runs: the state machine would drop it, and the
    // page must not meanwhile turn a running read into a verify or the other way round, nor change the
    // image that the exchange reads into or sends.
    void UnlessBusy(void (CProgrammerDlg::*handler)());
    [[nodiscard]] bool Busy() const;
    // Before a read or a load takes the place of changes that are nowhere else, the user is asked, as on
    // closing; true to go on.
    [[nodiscard]] bool AskBeforeReplacing(EImageReplacedBy by);
    void RefreshView();
    // The view's bytes become the image. Typing reaches the image as it happens; this also takes bytes put
    // into the view by other means, before anything that works on the image.
    void TakeViewEdits();
    [[nodiscard]] bool ChipChosen() const;
    // The key's shortcut, and its tooltip telling it.
    void SetKeyShortcut(int id);
    void EnableChipKeys();
    // The chip box's tip (and, with no catalogue, its empty text) names the catalogue in use.
    void ShowCatalogueInUse(const catalogue::CatalogueInUse& inUse);
    void ShowInformation(const QString& text);
    void ShowWarning(const QString& text);
    void ShowError(const QString& text, const QString& detail = {});
    [[nodiscard]] QString ChooseFile(FileDialog kind);

    settings::CProfile m_profile;
    catalogue::CDataChips m_chips;
    IChipRequests* m_pRequests = nullptr;
    FileChooser m_chooseFile;

    // The user's work: it belongs to the program's run, the page only shows it.
    CChipImage& m_image;
    std::vector<std::uint8_t> m_firmware;
    bool m_bExchangeRunning = false;
    int m_nChipIndex = 0;
    QString m_strChipName;

    QComboBox* m_pChipBox = nullptr;
    hexedit::CHexEditWidget* m_pHexView = nullptr;
    // In the hex view's context menu.
    QAction* m_pBlankCheck = nullptr;
    QAction* m_pCompare = nullptr;
};

}  // namespace programmer
