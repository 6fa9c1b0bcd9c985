#include "programmer/ui/programmer_dlg.h"

// Project
#include "catalogue/catalogue_file.h"
#include "catalogue/catalogue_location.h"
#include "common/dialog_units.h"
#include "common/ui/bitmap_button.h"
#include "common/ui/dialog_template.h"
#include "common/ui/spoken_notice.h"
#include "hexedit/ui/searchable_hex_edit.h"
#include "pages/page_size.h"
#include "programmer/buffer_file.h"
#include "programmer/checksum_report.h"
#include "programmer/chip_check.h"
#include "programmer/chip_choice.h"
#include "programmer/chip_requests.h"
#include "programmer/firmware_file.h"
#include "programmer/ui/checksum_dlg.h"
#include "programmer/unsaved_image.h"
#include "programmer/verify_result.h"

// Qt
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>

// Standard
#include <algorithm>

namespace programmer {

namespace {

using dialogs::ControlKind;

constexpr dialogs::ControlTemplate kControls[] = {
    {ID_CHIP, ControlKind::Custom, "", 7, 7, 125, 348},
    {ID_LOAD, ControlKind::BitmapButton, ":/meter/LOAD", 144, 7, 36, 14, dialogs::kDisabledPicture},
    {ID_SAVE, ControlKind::BitmapButton, ":/meter/SAVE", 183, 7, 34, 14, dialogs::kDisabledPicture},
    {ID_READ, ControlKind::BitmapButton, ":/meter/READ", 256, 7, 33, 14, dialogs::kDisabledPicture},
    {ID_WRITE, ControlKind::BitmapButton, ":/meter/WRITE", 295, 7, 33, 14, dialogs::kDisabledPicture},
    {ID_VERIFY, ControlKind::BitmapButton, ":/meter/VERIFY", 335, 7, 33, 14, dialogs::kDisabledPicture},
    {ID_UPGRADE, ControlKind::BitmapButton, ":/meter/UPGRADE", 456, 7, 32, 14},
    {ID_HEX_VIEW, ControlKind::Custom, "", 7, 27, 510, 328},
};

// The keys a user presses most, each with what it does for its tooltip; none is a key of the hex view, which
// keeps Ctrl and function keys for itself and types nothing with Alt held.
struct SKeyShortcut {
    int id;
    QKeyCombination keys;
    const char* what;
};
constexpr SKeyShortcut kShortcuts[] = {
    {ID_READ, Qt::ALT | Qt::Key_R, "Read the chip"},
    {ID_WRITE, Qt::ALT | Qt::Key_W, "Write the image to the chip"},
    {ID_VERIFY, Qt::ALT | Qt::Key_V, "Verify the chip against the image"},
    {ID_LOAD, Qt::ALT | Qt::Key_L, "Load the image from a file"},
    {ID_SAVE, Qt::ALT | Qt::Key_S, "Save the image to a file"},
    {ID_UPGRADE, Qt::ALT | Qt::Key_U, "Upgrade the instrument's firmware"},
};

// The chip box is a drop-down list; its template height is that of the list when it is open.
constexpr int CHIP_BOX_VISIBLE_ITEMS = 26;

// The image files, each with the suffix that the file dialog adds to a name typed without one: the suffix
// decides how the file is written and read, so it must be the kind of file the user chose to see.
struct SImageFilter {
    const char* filter;
    const char* suffix;
};
// The first, chosen when the dialog opens, shows every file that LOAD reads: the raw image, Intel HEX and
// Motorola S-record under the names tools give them.
constexpr SImageFilter kLoadFilters[] = {
    {"Chip Images (*.bin *.hex *.ihx *.ihex *.srec *.s19 *.s28 *.s37 *.mot)", "hex"},
    {"Binary Files (*.bin)", "bin"},
    {"Hex Files (*.hex)", "hex"},
    {"All Files (*)", ""},
};
// SAVE writes the raw image for a name ending in .bin and Intel HEX for any other.
constexpr SImageFilter kSaveFilters[] = {
    {"Chip Images (*.bin *.hex)", "hex"},
    {"Binary Files (*.bin)", "bin"},
    {"Hex Files (*.hex)", "hex"},
    {"All Files (*)", ""},
};
const QString FIRMWARE_FILTER = QStringLiteral("Microchip hex Files (*.hex)");
// The line that tells of the differences, in the room under the view (dialog units).
constexpr int DIFFERENCE_LINE_X = 7;
constexpr int DIFFERENCE_LINE_Y = 357;
constexpr int DIFFERENCE_LINE_WIDTH = 510;
constexpr int DIFFERENCE_LINE_HEIGHT = 9;

const QString NO_CHIP_TIP = QStringLiteral("Choose a chip in the list first");

SEditPlace EditPlaceOf(const hexedit::SViewPlace& place) {
    const bool selected = place.selBegin != hexedit::NO_POSITION && place.selEnd != hexedit::NO_POSITION;
    return {place.caret, place.highNibble, selected, selected ? place.selBegin : 0, selected ? place.selEnd : 0};
}

hexedit::SViewPlace ViewPlaceOf(const SEditPlace& place) {
    const auto address = [](std::size_t at) {
        return static_cast<std::uint32_t>(std::min<std::size_t>(at, hexedit::NO_POSITION - 1));
    };
    if (!place.hasSelection) return {address(place.caret), place.highNibble};
    return {address(place.caret), place.highNibble, address(place.selectionFirst), address(place.selectionLast)};
}

EEditKind EditKindOf(hexedit::EViewEdit kind) {
    switch (kind) {
    case hexedit::EViewEdit::Typed: return EEditKind::Typed;
    case hexedit::EViewEdit::Pasted: return EEditKind::Pasted;
    case hexedit::EViewEdit::Filled: return EEditKind::Filled;
    }
    return EEditKind::Edited;
}

}  // namespace

CProgrammerDlg::CProgrammerDlg(settings::CProfile profile, const catalogue::CataloguePlaces& cataloguePlaces,
                               CChipImage& image, QWidget* parent)
    : QWidget(parent), m_profile(std::move(profile)), m_image(image) {
    setObjectName(dialogs::ResourceName(154));
    dialogs::BuildControls(this, kControls, [this](const dialogs::ControlTemplate& control, QWidget* owner) -> QWidget* {
        if (control.id == ID_CHIP) {
            m_pChipBox = new QComboBox(owner);
            m_pChipBox->setMaxVisibleItems(CHIP_BOX_VISIBLE_ITEMS);
            return m_pChipBox;
        }
        m_pHexView = new hexedit::CSearchableHexEdit(owner);
        return m_pHexView;
    });
    setFixedSize(dialogs::DluToPixelsX(pages::PAGE_WIDTH_DLU), dialogs::DluToPixelsY(pages::PAGE_HEIGHT_DLU));
    // The drop-down keeps the height of a closed box; the template's height is the open list's.
    m_pChipBox->resize(m_pChipBox->width(), m_pChipBox->sizeHint().height());
    // Neither has a caption on the page: the box shows a chip's name, the view its bytes.
    m_pChipBox->setAccessibleName(QStringLiteral("Chip"));
    m_pHexView->setAccessibleName(QStringLiteral("Chip image"));
    for (const SKeyShortcut& shortcut : kShortcuts) SetKeyShortcut(shortcut.id);

    m_pHexView->SetAddressDigits(4, false);
    m_pHexView->SetShowAddress(true, false);
    m_pHexView->SetShowAscii(true, false);
    m_pHexView->SetBytesPerRow(16, false, false);
    // A chip of more rows than the view shows has a vertical scroll bar, which takes its width from the
    // text: at the template's width the ASCII column would be cut. The view takes what the row needs beside
    // the bar, from the page's margin.
    const int room = width() - m_pHexView->x();
    m_pHexView->resize(std::max(m_pHexView->width(), std::min(m_pHexView->WidthBesideScrollBar(), room)),
                       m_pHexView->height());
    // What the user types is the image at once: a chip chosen, the page left or the window closed keeps it.
    connect(m_pHexView, &hexedit::CHexEditWidget::changed, this, &CProgrammerDlg::OnViewChanged);
    m_pHexView->SetHistory(this);

    const auto onClick = [this](int id, void (CProgrammerDlg::*handler)()) {
        connect(dialogs::ControlAs<QAbstractButton>(this, id), &QAbstractButton::clicked, this, handler);
    };
    const auto onChipKey = [this](int id, void (CProgrammerDlg::*handler)()) {
        connect(dialogs::ControlAs<QAbstractButton>(this, id), &QAbstractButton::clicked, this,
                [this, handler] { UnlessBusy(handler); });
    };
    onChipKey(ID_READ, &CProgrammerDlg::OnRead);
    onChipKey(ID_WRITE, &CProgrammerDlg::OnWrite);
    onChipKey(ID_VERIFY, &CProgrammerDlg::OnVerify);
    onChipKey(ID_UPGRADE, &CProgrammerDlg::OnUpgrade);
    onChipKey(ID_LOAD, &CProgrammerDlg::OnLoad);
    onClick(ID_SAVE, &CProgrammerDlg::OnSave);
    // The page's keys stay as they are; the two checks are offered in the hex view's context menu.
    const auto viewAction = [this](const QString& text, void (CProgrammerDlg::*handler)()) {
        auto* action = new QAction(text, this);
        connect(action, &QAction::triggered, this, [this, handler] { UnlessBusy(handler); });
        m_pHexView->addAction(action);
        return action;
    };
    m_pBlankCheck = viewAction(QStringLiteral("Blank Check"), &CProgrammerDlg::OnBlankCheck);
    m_pCompare = viewAction(QStringLiteral("Compare with Chip"), &CProgrammerDlg::OnCompare);
    // These change neither the image nor the chip, so they are taken during an exchange too. F8 is no key
    // of the view's nor of the main window's; editors step through differences and build errors with it.
    const auto toolAction = [this](const QString& text, void (CProgrammerDlg::*handler)(), QKeySequence keys = {}) {
        auto* action = new QAction(text, this);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, handler);
        m_pHexView->addAction(action);
        return action;
    };
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    m_pHexView->addAction(separator);
    m_pChecksums = toolAction(QStringLiteral("Checksums\u2026"), &CProgrammerDlg::OnChecksums);
    m_pNextDifference =
        toolAction(QStringLiteral("Next Difference"), &CProgrammerDlg::OnNextDifference, QKeySequence(Qt::Key_F8));
    m_pPreviousDifference = toolAction(QStringLiteral("Previous Difference"), &CProgrammerDlg::OnPreviousDifference,
                                       QKeySequence(Qt::SHIFT | Qt::Key_F8));
    m_pDifferenceLine = new QLabel(this);
    m_pDifferenceLine->setObjectName(QStringLiteral("differences"));
    m_pDifferenceLine->setGeometry(dialogs::DluToPixelsX(DIFFERENCE_LINE_X), dialogs::DluToPixelsY(DIFFERENCE_LINE_Y),
                                   dialogs::DluToPixelsX(DIFFERENCE_LINE_WIDTH),
                                   dialogs::DluToPixelsY(DIFFERENCE_LINE_HEIGHT));
    m_pDifferenceLine->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // A missing catalogue is an empty box and nothing more; one that cannot be read is reported, since
    // the user made it and would otherwise wonder where the chips went.
    const catalogue::CatalogueInUse inUse = catalogue::FindCatalogue(cataloguePlaces);
    const catalogue::CatalogueResult loaded = catalogue::LoadCatalogueFile(inUse.file, m_chips);
    if (!loaded) ShowError(QString::fromStdString(catalogue::Describe(loaded)));
    ShowCatalogueInUse(inUse);
    for (const ChipEntry& chip : SortedChipNames(m_chips)) m_pChipBox->addItem(QString::fromStdString(chip.name));
    m_pChipBox->setCurrentIndex(-1);
    // The image comes back with its chip; the remembered position is for a program that has no image yet.
    const int imageChip = m_image.HasChip() ? m_pChipBox->findText(QString::fromStdString(m_image.ChipName()),
                                                                   Qt::MatchExactly | Qt::MatchCaseSensitive)
                                            : -1;
    if (imageChip >= 0)
        m_pChipBox->setCurrentIndex(imageChip);
    else if (m_pChipBox->count() > 0)
        m_pChipBox->setCurrentIndex(LoadChipPosition(m_profile, m_pChipBox->count()));
    connect(m_pChipBox, &QComboBox::activated, this, &CProgrammerDlg::OnSelchangeChip);
    OnSelchangeChip();
}

// The view goes with the page's children, after the page has stopped answering for its history.
CProgrammerDlg::~CProgrammerDlg() { m_pHexView->SetHistory(nullptr); }

hexedit::CHexEditWidget& CProgrammerDlg::HexView() const { return *m_pHexView; }

void CProgrammerDlg::SetDifferences(CDifferenceList& differences) {
    m_pDifferences = &differences;
    if (m_pDifferences->ChipName() != m_image.ChipName()) m_pDifferences->Clear();
    ShowDifferences();
}

// ---- chip choice --------------------------------------------------------------------------------------

void CProgrammerDlg::ShowCatalogueInUse(const catalogue::CatalogueInUse& inUse) {
    // Which catalogue the chips come from. With none, the empty box says where one was looked for, rather
    // than leaving every key greyed without a word.
    const QString file = QString::fromStdString(catalogue::DescribeCatalogue(inUse));
    m_pChipBox->setToolTip(QStringLiteral("Chips from %1").arg(file));
    m_pChipBox->setAccessibleDescription(m_pChipBox->toolTip());
    if (!inUse.exists) m_pChipBox->setPlaceholderText(QStringLiteral("No chip catalogue (progr.ini) found"));
}

void CProgrammerDlg::OnSelchangeChip() {
    TakeViewEdits();
    m_strChipName = m_pChipBox->currentIndex() >= 0 ? m_pChipBox->currentText() : QString();
    m_nChipIndex = SelectChip(m_chips, m_strChipName.toStdString(), m_image);
    // The differences were another chip's bytes.
    if (m_pDifferences->ChipName() != m_image.ChipName()) m_pDifferences->Clear();
    ShowDifferences();
    (void)SaveChipPosition(m_profile, m_pChipBox->currentIndex());
    EnableChipKeys();
    RefreshView();
}

bool CProgrammerDlg::ChipChosen() const { return m_nChipIndex >= 0 && m_nChipIndex < m_chips.GetCount(); }

void CProgrammerDlg::EnableChipKeys() {
    // Without a chip there is nothing to read, write, verify, load into or save; the keys say so rather
    // than failing when pressed.
    const bool chosen = ChipChosen();
    for (int id : {ID_READ, ID_WRITE, ID_VERIFY, ID_LOAD, ID_SAVE}) {
        QWidget* key = dialogs::Control(this, id);
        key->setEnabled(chosen);
        if (chosen)
            SetKeyShortcut(id);
        else
            key->setToolTip(NO_CHIP_TIP);
    }
    m_pBlankCheck->setEnabled(chosen);
    m_pCompare->setEnabled(chosen);
    m_pChecksums->setEnabled(chosen);
}

void CProgrammerDlg::SetKeyShortcut(int id) {
    for (const SKeyShortcut& shortcut : kShortcuts) {
        if (shortcut.id == id)
            dialogs::ControlAs<dialogs::CBitmapButton>(this, id)->SetShortcut(QKeySequence(shortcut.keys),
                                                                               QString::fromLatin1(shortcut.what));
    }
}

// ---- chip exchanges -----------------------------------------------------------------------------------

void CProgrammerDlg::SetExchangeRunning(bool running) {
    // Told after every event of the state machine; the view is repainted only on a change.
    if (running == m_bExchangeRunning) return;
    m_bExchangeRunning = running;
    // The exchange reads into the image or sends it, for the chip chosen when it began.
    m_pChipBox->setEnabled(!running);
    m_pHexView->SetReadOnly(running, true);
    // The bytes read, written or verified are what the user looks at next, whichever key began it; the
    // message that tells how it went gives the focus back to the view when it closes.
    if (!running && isVisible()) m_pHexView->setFocus(Qt::OtherFocusReason);
}

bool CProgrammerDlg::Busy() const {
    return m_bExchangeRunning || (m_pRequests && m_pRequests->ChipExchangeRunning());
}

void CProgrammerDlg::UnlessBusy(void (CProgrammerDlg::*handler)()) {
    if (Busy()) {
        QApplication::beep();
        return;
    }
    (this->*handler)();
}

bool CProgrammerDlg::AskBeforeReplacing(EImageReplacedBy by) {
    TakeViewEdits();
    const std::string question = UnsavedImageQuestion(m_image.Changed(), by);
    if (question.empty()) return true;
    QMessageBox box(QMessageBox::Warning, window()->windowTitle(), QString::fromStdString(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(QString::fromStdString(UnsavedImageGoOnKey(by)));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Go Back"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes) return false;
    // The exchange may have started while the question was open.
    if (!Busy()) return true;
    QApplication::beep();
    return false;
}

bool CProgrammerDlg::ChipReady() {
    if (!ChipChosen() || !m_pRequests) return false;
    if (!m_image.Bytes().empty()) return true;
    // Nothing would come back from the instrument, and the link would be given up as if it had failed.
    ShowWarning(QString::fromStdString(NoSizeText(m_strChipName.toStdString())));
    return false;
}

void CProgrammerDlg::RequestRead(EChipRead purpose) {
    std::string name;
    const catalogue::ChipParams* block = m_chips.GetParams(m_nChipIndex, name);
    if (!block || !ChipReady()) return;
    TakeViewEdits();
    m_image.BeginRead(purpose);
    m_pRequests->RequestChipRead(block->bytes);
}

void CProgrammerDlg::OnRead() {
    // Asked before the request: the chip's bytes take the place of the user's as they arrive.
    if (ChipChosen() && !AskBeforeReplacing(EImageReplacedBy::Read)) return;
    RequestRead(EChipRead::Read);
}

void CProgrammerDlg::OnWrite() {
    std::string name;
    const catalogue::ChipParams* block = m_chips.GetParams(m_nChipIndex, name);
    if (!block || !ChipReady()) return;
    TakeViewEdits();
    m_image.ForgetRead();
    m_pRequests->RequestChipWrite(block->bytes);
}

void CProgrammerDlg::OnVerify() { RequestRead(EChipRead::Verify); }

void CProgrammerDlg::OnBlankCheck() { RequestRead(EChipRead::BlankCheck); }

void CProgrammerDlg::OnCompare() { RequestRead(EChipRead::Compare); }

void CProgrammerDlg::OnReadDone() {
    const std::span<const std::uint8_t> image = m_image.SetAside();
    const std::span<const std::uint8_t> chip = m_image.Bytes();
    // The bytes are those of the chip chosen when the read began; for any other they mean nothing, and the
    // image goes back as it was.
    if (m_image.ReadChip() != m_strChipName.toStdString()) {
        m_image.PutBack();
        RefreshView();
        ShowWarning(QString::fromUtf8(CHIP_CHANGED_DURING_READ.data(),
                                      static_cast<qsizetype>(CHIP_CHANGED_DURING_READ.size())));
        return;
    }
    switch (m_image.ReadPurpose()) {
    case EChipRead::Read:
        m_image.KeepRead(EditPlaceOf(m_pHexView->State().Place()));
        m_image.ForgetBeyondChip();
        m_image.MarkUnchanged();
        RefreshView();
        ShowInformation(QString::fromUtf8(READ_CHIP_OK.data(), static_cast<qsizetype>(READ_CHIP_OK.size())));
        return;
    case EChipRead::BlankCheck:
    case EChipRead::Compare: {
        const std::string report =
            m_image.ReadPurpose() == EChipRead::BlankCheck ? BlankCheckText(chip) : CompareText(image, chip);
        if (m_image.ReadPurpose() == EChipRead::Compare) TakeDifferences(image, chip);
        // Back before the message is shown: the image is the user's, the chip's bytes were only looked at.
        // The view still shows the image, with the caret and the selection where the user left them.
        m_image.PutBack();
        ShowInformation(QString::fromStdString(report));
        return;
    }
    case EChipRead::Verify:
        break;
    }
    const VerifyResult result = CompareImages(image, chip);
    TakeDifferences(image, chip);
    if (const std::optional<std::size_t> at = result.firstDifference) {
        const std::uint8_t expected = *at < image.size() ? image[*at] : 0;
        const std::uint8_t readBack = *at < chip.size() ? chip[*at] : 0;
        const QString text = QString::fromStdString(VerifyErrorText(*at, expected, readBack));
        // The view already shows the expected image.
        m_image.PutBack();
        ShowError(text, QString::fromStdString(VerifyDetailText(result.differences)));
        return;
    }
    // The chip holds the image: closing the program loses nothing of it. The view shows the image already,
    // with the caret and the selection where the user left them.
    m_image.PutBack();
    m_image.MarkUnchanged();
    ShowInformation(QString::fromUtf8(VERIFY_CHIP_OK.data(), static_cast<qsizetype>(VERIFY_CHIP_OK.size())));
}

// ---- checksums and differences ------------------------------------------------------------------------

void CProgrammerDlg::OnChecksums() {
    // What the view shows, edits and all.
    const std::span<const std::uint8_t> bytes = m_pHexView->Data();
    if (bytes.empty()) {
        QApplication::beep();
        return;
    }
    const hexedit::CHexEditBase& view = m_pHexView->State();
    const bool whole = !view.HasSelection();
    const std::size_t first = whole ? 0 : view.SelBegin();
    const std::size_t count = whole ? bytes.size() : std::size_t{view.SelEnd()} - view.SelBegin() + 1;
    if (!m_pChecksumWindow) m_pChecksumWindow = new CChecksumDlg(this);
    m_pChecksumWindow->SetReport(QString::fromStdString(ChecksumReport(bytes.subspan(first, count), first, whole)));
    m_pChecksumWindow->show();
    m_pChecksumWindow->raise();
    m_pChecksumWindow->activateWindow();
}

void CProgrammerDlg::OnNextDifference() { StepToDifference(true); }

void CProgrammerDlg::OnPreviousDifference() { StepToDifference(false); }

void CProgrammerDlg::StepToDifference(bool forward) {
    const std::size_t caret = m_pHexView->State().CaretAddress();
    const std::optional<SDifferenceStep> step = forward ? m_pDifferences->Next(caret) : m_pDifferences->Previous(caret);
    if (!step) {
        QApplication::beep();
        return;
    }
    const std::uint32_t address = m_pDifferences->At(step->index).address;
    m_pHexView->SelectBytes(address, address);
    QString line = QString::fromStdString(m_pDifferences->Describe(step->index, m_pHexView->Data()));
    if (step->wrapped)
        line += forward ? QStringLiteral(", continued from the start") : QStringLiteral(", continued from the end");
    m_pDifferenceLine->setText(line);
}

void CProgrammerDlg::TakeDifferences(std::span<const std::uint8_t> image, std::span<const std::uint8_t> chip) {
    m_pDifferences->Take(m_image.ChipName(), image, chip);
    ShowDifferences();
}

void CProgrammerDlg::ShowDifferences() {
    const bool any = !m_pDifferences->Empty();
    m_pDifferenceLine->setText(any ? QString::fromStdString(m_pDifferences->Summary()) : QString());
    m_pNextDifference->setEnabled(any);
    m_pPreviousDifference->setEnabled(any);
}

QString CProgrammerDlg::DifferenceLine() const { return m_pDifferenceLine->text(); }

// ---- files --------------------------------------------------------------------------------------------

void CProgrammerDlg::OnLoad() {
    if (!AskBeforeReplacing(EImageReplacedBy::Load)) return;
    const QString file = ChooseFile(FileDialog::LoadImage);
    // The exchange may have started while the file dialog was open.
    if (file.isEmpty()) return;
    if (m_bExchangeRunning) {
        QApplication::beep();
        return;
    }
    // A file that covers part of the chip goes over what the view shows.
    TakeViewEdits();
    std::vector<std::uint8_t> loaded(m_image.Bytes().begin(), m_image.Bytes().end());
    const BufferFileResult result = LoadBufferFile(file.toStdString(), loaded);
    if (!result.ok) {
        ShowError(QString::fromStdString(result.message));
        return;
    }
    // The view shows the file from its first byte, nothing selected.
    m_image.Assign(loaded, {EEditKind::Loaded, EditPlaceOf(m_pHexView->State().Place()), {}});
    m_image.ForgetBeyondChip();
    m_image.MarkUnchanged();
    RefreshView();
    // Loaded, with something to say: bytes beyond the chip left out, or a file that looks damaged.
    if (!result.message.empty())
        ShowWarning(QString::fromStdString(result.message));
    else
        dialogs::Tell(this, QStringLiteral("Loaded %1.").arg(QFileInfo(file).fileName()));
}

void CProgrammerDlg::OnSave() {
    const QString file = ChooseFile(FileDialog::SaveImage);
    if (file.isEmpty()) return;
    TakeViewEdits();
    const BufferFileResult result = SaveBufferFile(file.toStdString(), m_image.Bytes());
    if (!result.ok) {
        ShowError(QString::fromStdString(result.message));
        return;
    }
    m_image.MarkUnchanged();
    // Nothing on the screen changes: the file dialog went, and a listener would not know that it worked.
    dialogs::Tell(this, QStringLiteral("Saved %1.").arg(QFileInfo(file).fileName()));
}

void CProgrammerDlg::OnUpgrade() {
    const QString file = ChooseFile(FileDialog::Firmware);
    if (file.isEmpty()) return;
    FirmwareFile firmware = ReadFirmwareFile(file.toStdString());
    if (!firmware.ok) {
        ShowError(QString::fromStdString(firmware.message));
        return;
    }
    m_firmware = std::move(firmware.bytes);
    if (m_pRequests) m_pRequests->RequestFwUpgrade(m_firmware);
}

QString CProgrammerDlg::ChooseFile(FileDialog kind) {
    if (m_chooseFile) return m_chooseFile(kind);
    QFileDialog dialog(this);
    dialog.setAcceptMode(kind == FileDialog::SaveImage ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(kind == FileDialog::SaveImage ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (kind == FileDialog::Firmware) {
        dialog.setNameFilter(FIRMWARE_FILTER);
        dialog.setDefaultSuffix(QStringLiteral("hex"));
    } else {
        const std::span<const SImageFilter> filters =
            kind == FileDialog::SaveImage ? std::span(kSaveFilters) : std::span(kLoadFilters);
        QStringList names;
        for (const SImageFilter& filter : filters) names << QString::fromLatin1(filter.filter);
        dialog.setNameFilters(names);
        dialog.selectNameFilter(names.front());
        dialog.setDefaultSuffix(QString::fromLatin1(filters.front().suffix));
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& chosen) {
            for (const SImageFilter& filter : filters)
                if (chosen == QLatin1String(filter.filter)) dialog.setDefaultSuffix(QString::fromLatin1(filter.suffix));
        });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

// ---- view ---------------------------------------------------------------------------------------------

void CProgrammerDlg::RefreshView() {
    m_pHexView->SetData(m_image.Bytes().data(), static_cast<std::uint32_t>(m_image.Bytes().size()), true);
}

void CProgrammerDlg::TakeViewEdits() {
    const SEditPlace here = EditPlaceOf(m_pHexView->State().Place());
    m_image.Assign(m_pHexView->Data(), {EEditKind::Edited, here, here});
}

void CProgrammerDlg::OnViewChanged() {
    const hexedit::SViewEdit& edit = m_pHexView->State().LastEdit();
    m_image.Assign(m_pHexView->Data(), {EditKindOf(edit.kind), EditPlaceOf(edit.before),
                                        EditPlaceOf(m_pHexView->State().Place())});
}

void CProgrammerDlg::OnUndo() {
    TakeViewEdits();
    ShowStep(m_image.Undo());
}

void CProgrammerDlg::OnRedo() {
    TakeViewEdits();
    ShowStep(m_image.Redo());
}

void CProgrammerDlg::ShowStep(const std::optional<SEditPlace>& place) {
    if (!place) return;
    RefreshView();
    m_pHexView->ShowPlace(ViewPlaceOf(*place));
}

void CProgrammerDlg::ShowInformation(const QString& text) {
    QMessageBox::information(this, window()->windowTitle(), text);
}

void CProgrammerDlg::ShowWarning(const QString& text) { QMessageBox::warning(this, window()->windowTitle(), text); }

void CProgrammerDlg::ShowError(const QString& text, const QString& detail) {
    if (detail.isEmpty()) {
        QMessageBox::critical(this, window()->windowTitle(), text);
        return;
    }
    // The detail goes on a line of its own under the message, which keeps its text.
    QMessageBox box(QMessageBox::Critical, window()->windowTitle(), text, QMessageBox::Ok, this);
    box.setInformativeText(detail);
    box.exec();
}

}  // namespace programmer
