#pragma once

// The PROG page: a chip chosen from the catalogue, its memory image in a hex view, the keys that read,
// write and verify the chip, load and save the image as a file, and upgrade the instrument's firmware.
// The page never touches the link; it hands its requests to the window that runs the exchanges.

// Project
#include "catalogue/catalogue_location.h"
#include "catalogue/data_chips.h"
#include "hexedit/hex_edit_history.h"
#include "programmer/chip_image.h"
#include "programmer/difference_list.h"
#include "programmer/unsaved_image.h"
#include "settings/profile.h"

// Qt
#include <QString>
#include <QWidget>

// Standard
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QComboBox;
class QLabel;

namespace hexedit {
class CHexEditWidget;
class CSearchableHexEdit;
}

namespace programmer {

class CChecksumDlg;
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

class CProgrammerDlg : public QWidget, private hexedit::IHexEditHistory {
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
    // Where the differences found by a compare or verify are kept, to outlive the page; until it is set
    // the page keeps them itself.
    void SetDifferences(CDifferenceList& differences);

    void OnSelchangeChip();
    void OnRead();
    void OnWrite();
    void OnVerify();
    void OnLoad();
    void OnSave();
    void OnUpgrade();
    // The image's history, from the hex view's keys and menu; refused with a beep during an exchange.
    void OnUndo();
    void OnRedo();
    // Read the chip and say whether it is blank, or how it differs from the image; the image stays as it is.
    void OnBlankCheck();
    void OnCompare();
    // The checksums of the selection, or of the whole image, in their own window.
    void OnChecksums();
    // The caret to the next (previous) byte where the chip differed at the last compare or verify.
    void OnNextDifference();
    void OnPreviousDifference();
    // A chip read has filled the buffer.
    void OnReadDone();
    // A chip exchange runs, from its request until it has ended or the link is lost: nothing that would
    // change the image or the chip is taken meanwhile.
    void SetExchangeRunning(bool running);

    // The memory image: its size is the chosen chip's size. A read fills it, a write sends it.
    [[nodiscard]] std::span<std::uint8_t> ChipBuffer() { return m_image.Buffer(); }
    [[nodiscard]] int ChipIndex() const { return m_nChipIndex; }
    [[nodiscard]] hexedit::CHexEditWidget& HexView() const;
    // The line under the view that tells of the differences, empty when there are none.
    [[nodiscard]] QString DifferenceLine() const;
    // The checksum window, once it has been opened.
    [[nodiscard]] CChecksumDlg* ChecksumWindow() const { return m_pChecksumWindow; }

private:
    // hexedit::IHexEditHistory
    [[nodiscard]] bool CanUndo() const override { return m_image.History().CanUndo(); }
    [[nodiscard]] bool CanRedo() const override { return m_image.History().CanRedo(); }
    void Undo() override { UnlessBusy(&CProgrammerDlg::OnUndo); }
    void Redo() override { UnlessBusy(&CProgrammerDlg::OnRedo); }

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
    // A compare or verify found the chip to hold `chip` where the image holds `image`.
    void TakeDifferences(std::span<const std::uint8_t> image, std::span<const std::uint8_t> chip);
    void StepToDifference(bool forward);
    void ShowDifferences();
    // The view's bytes become the image. Typing, pasting and filling reach the image as they happen, each a
    // step of its history (OnViewChanged); this also takes bytes put into the view by other means, before
    // anything that works on the image.
    void TakeViewEdits();
    void OnViewChanged();
    // The image as an undo or a redo left it, the caret and the selection where the change was.
    void ShowStep(const std::optional<SEditPlace>& place);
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

    CDifferenceList m_ownDifferences;
    CDifferenceList* m_pDifferences = &m_ownDifferences;

    QComboBox* m_pChipBox = nullptr;
    hexedit::CSearchableHexEdit* m_pHexView = nullptr;
    QLabel* m_pDifferenceLine = nullptr;
    // Made on first use; closing it only hides it.
    CChecksumDlg* m_pChecksumWindow = nullptr;
    // In the hex view's context menu.
    QAction* m_pBlankCheck = nullptr;
    QAction* m_pCompare = nullptr;
    QAction* m_pChecksums = nullptr;
    QAction* m_pNextDifference = nullptr;
    QAction* m_pPreviousDifference = nullptr;
};

}  // namespace programmer
