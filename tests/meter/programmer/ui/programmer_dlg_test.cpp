// The PROG page with a catalogue in a temporary folder and a stand-in for the window that runs the chip
// exchanges: chip choice, the read / write / verify messages, the image files and the firmware request.

// Project
#include "common/atomic_file.h"
#include "common/crc32.h"
#include "hexedit/ui/hex_edit_widget.h"
#include "meter/hexedit/view_points.h"
#include "programmer/chip_check.h"
#include "programmer/chip_requests.h"
#include "programmer/ui/checksum_dlg.h"
#include "programmer/hex_file.h"
#include "programmer/ui/programmer_dlg.h"
#include "programmer/unsaved_image.h"
#include "settings/profile.h"
#include "support/chip_catalogue.h"
#include "support/temp_folder.h"
#include "support/ui/accessibility.h"
#include "support/ui/modal_driver.h"

// Qt
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

// Standard
#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace {

namespace fs = std::filesystem;
using programmer::CProgrammerDlg;
using support::ModalDriver;
using testsupport::CatalogueChip;

// Answers the page's requests as the state machine does: posted, a read filling the whole buffer from the
// chip, a write storing it into the chip and then asking the page for its verify.
class CFakeChipLink final : public programmer::IChipRequests {
public:
    std::vector<std::uint8_t> chip;  // what the chip holds
    bool writeProtected = false;
    bool abandonReads = false;  // as when the chip stops answering: the page hears nothing
    int reads = 0;
    int writes = 0;
    std::vector<std::uint8_t> lastImage;
    CProgrammerDlg* page = nullptr;

    void RequestChipRead(std::span<const std::uint8_t> block) override {
        ++reads;
        ++running;
        lastBlock.assign(block.begin(), block.end());
        QTimer::singleShot(0, [this] {
            --running;
            if (abandonReads) return;
            const std::span<std::uint8_t> buffer = page->ChipBuffer();
            for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = i < chip.size() ? chip[i] : 0xFF;
            page->OnReadDone();
        });
    }
    void RequestChipWrite(std::span<const std::uint8_t> block) override {
        ++writes;
        ++running;
        lastBlock.assign(block.begin(), block.end());
        QTimer::singleShot(0, [this] {
            const std::span<std::uint8_t> buffer = page->ChipBuffer();
            if (!writeProtected) chip.assign(buffer.begin(), buffer.end());
            --running;
            page->OnVerify();
        });
    }
    void RequestFwUpgrade(std::span<const std::uint8_t> image) override { lastImage.assign(image.begin(), image.end()); }
    // A read or write is running from its request until its answer has been handled.
    [[nodiscard]] bool ChipExchangeRunning() const override { return running > 0; }
    int running = 0;

    std::vector<std::uint8_t> lastBlock;
};

std::vector<std::uint8_t> Counting(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> span) { return {span.begin(), span.end()}; }

// Opens the hex view's menu from the keyboard and picks the entry whose text starts with `text`, as a user
// does; returns whether that entry could be picked (a greyed one closes the menu unpicked).
bool ChooseFromMenu(hexedit::CHexEditWidget& view, const QString& text) {
    bool picked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        poll.stop();
        for (QAction* action : menu->actions()) {
            if (!action->text().startsWith(text) || !action->isEnabled()) continue;
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            picked = true;
        }
        if (menu->isVisible()) menu->close();
    });
    poll.start(5);
    const QPoint corner(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, corner, view.viewport()->mapToGlobal(corner));
    QApplication::sendEvent(view.viewport(), &event);
    return picked;
}

// Once the next modal dialog opens, types `input` into its field and presses its default button; `first`
// sees the dialog before that.
void AnswerNextDialog(const QString& input, std::function<void(QDialog&)> first = {}) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, input, first = std::move(first)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        if (first) first(*dialog);
        QLineEdit* field = dialog->findChild<QLineEdit*>();
        field->selectAll();
        QTest::keyClicks(field, input);
        QTest::keyClick(field, Qt::Key_Return);
    });
    poll->start(5);
}

class ProgrammerDlgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempFolder> m_folder;
    // Outlives the pages, as the main window's does.
    std::unique_ptr<programmer::CChipImage> m_image;

    [[nodiscard]] settings::CProfile Profile(const std::string& content = "") const {
        const fs::path file = *m_folder / "meter.ini";
        if (!content.empty()) (void)fileio::WriteFileAtomically(file, content);
        return settings::CProfile(file);
    }

    std::unique_ptr<CProgrammerDlg> Page(CFakeChipLink& link, const std::string& settings = "") {
        auto page = std::make_unique<CProgrammerDlg>(Profile(settings), m_folder->Path(), *m_image, nullptr);
        link.page = page.get();
        page->SetRequests(&link);
        page->show();
        return page;
    }

    static QComboBox& ChipBox(const CProgrammerDlg& page) { return *page.findChild<QComboBox*>("1034"); }

    // Picks the box's entry at `position` as a user does.
    static void Choose(CProgrammerDlg& page, int position) {
        QComboBox& box = ChipBox(page);
        box.setCurrentIndex(position);
        emit box.activated(position);
    }

    static void Click(const CProgrammerDlg& page, int id) {
        QTest::mouseClick(page.findChild<QWidget*>(QString::number(id)), Qt::LeftButton);
    }

    // A 512-byte chip chosen, the view's image all 0xFF, the chip holding 0x00 at `zeros`, VERIFY pressed.
    std::unique_ptr<CProgrammerDlg> VerifyWithZerosAt(CFakeChipLink& link, const QList<int>& zeros) {
        if (!testsupport::WriteCatalogue(m_folder->Path(), {{"A512", 512}, {"B128", 128}})) qFatal("no catalogue");
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        const std::vector<std::uint8_t> image(512, 0xFF);
        page->HexView().SetData(image.data(), 512, true);
        link.chip = image;
        for (const int offset : zeros) link.chip[static_cast<std::size_t>(offset)] = 0x00;
        Click(*page, programmer::ID_VERIFY);
        return page;
    }

private slots:
    void init() {
        m_folder = std::make_unique<testsupport::TempFolder>();
        m_image = std::make_unique<programmer::CChipImage>();
    }
    void cleanup() { m_folder.reset(); }

    // A screen reader names every control, and the keys a user presses most have shortcuts that the tooltip
    // tells; they work from inside the hex view, whose own keys they leave alone.
    void everyControlIsNamedAndTheKeysHaveShortcuts() {
        ModalDriver driver;
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A16", 16}, {"B16", 16}}));
        CFakeChipLink link;
        link.chip = Counting(16);
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        QCOMPARE(support::UnnamedControls(page.get()), QStringList());
        // Qt on Linux names a drop-down by its current text and leaves its caption to relations; other
        // platforms read the widget's own name.
        QCOMPARE(ChipBox(*page).accessibleName(), QString("Chip"));
        QAccessibleInterface* view = support::AccessibleOf(page.get(), "1023");
        QCOMPARE(view->text(QAccessible::Name), QString("Chip image"));
        QCOMPARE(view->text(QAccessible::Value), QString("Address 0x0000, byte 00, first digit"));

        const struct {
            int id;
            QKeyCombination keys;
            const char* tip;
        } shortcuts[] = {
            {programmer::ID_READ, Qt::ALT | Qt::Key_R, "(Alt+R)"},   {programmer::ID_WRITE, Qt::ALT | Qt::Key_W, "(Alt+W)"},
            {programmer::ID_VERIFY, Qt::ALT | Qt::Key_V, "(Alt+V)"}, {programmer::ID_LOAD, Qt::ALT | Qt::Key_L, "(Alt+L)"},
            {programmer::ID_SAVE, Qt::ALT | Qt::Key_S, "(Alt+S)"},   {programmer::ID_UPGRADE, Qt::ALT | Qt::Key_U, "(Alt+U)"},
        };
        for (const auto& shortcut : shortcuts) {
            auto* key = page->findChild<QAbstractButton*>(QString::number(shortcut.id));
            QCOMPARE(key->shortcut(), QKeySequence(shortcut.keys));
            QVERIFY2(key->toolTip().endsWith(shortcut.tip), qPrintable(key->toolTip()));
        }

        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        page->HexView().setFocus();
        QTest::keyClick(&page->HexView(), Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(driver.boxes.size(), 1);
        QCOMPARE(link.reads, 1);
        QCOMPARE(Bytes(page->HexView().Data()), Counting(16));
    }

    void freshSettingsChooseTheSecondSortedName() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"93C46", 128}, {"24C16", 2048}, {"24c02", 256}}));
        CFakeChipLink link;
        auto page = Page(link);
        QCOMPARE(ChipBox(*page).count(), 3);
        QCOMPARE(ChipBox(*page).itemText(0), QString("24c02"));
        QCOMPARE(ChipBox(*page).currentText(), QString("24C16"));
        QCOMPARE(page->ChipIndex(), 1);
        QCOMPARE(page->ChipBuffer().size(), std::size_t{2048});
        QCOMPARE(page->HexView().Data().size(), std::size_t{2048});
        QCOMPARE(settings::CProfile(*m_folder / "meter.ini").GetInt("Programmer", "ChipSelect", 99), 1);
    }

    void aOneChipCatalogueChoosesNothingAndGreysTheChipKeys() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"24C02", 256}}));
        CFakeChipLink link;
        auto page = Page(link);
        QCOMPARE(ChipBox(*page).currentIndex(), -1);
        QVERIFY(page->ChipBuffer().empty());
        QCOMPARE(settings::CProfile(*m_folder / "meter.ini").GetInt("Programmer", "ChipSelect", 99), -1);
        for (int id : {programmer::ID_READ, programmer::ID_WRITE, programmer::ID_VERIFY, programmer::ID_SAVE}) {
            QWidget* key = page->findChild<QWidget*>(QString::number(id));
            QVERIFY(!key->isEnabled());
            QVERIFY(!key->toolTip().isEmpty());
        }
        Click(*page, programmer::ID_READ);
        QCOMPARE(link.reads, 0);
        Choose(*page, 0);
        QVERIFY(page->findChild<QWidget*>(QString::number(programmer::ID_READ))->isEnabled());
    }

    // An empty box and every key greyed was a dead end that did not say where the catalogue was looked for.
    void noCatalogueLeavesTheBoxEmptyWithoutAMessageSayingSo() {
        ModalDriver driver;
        CFakeChipLink link;
        auto page = Page(link);
        QCOMPARE(ChipBox(*page).count(), 0);
        QVERIFY(page->ChipBuffer().empty());
        QCOMPARE(ChipBox(*page).placeholderText(), QString("No chip catalogue (progr.ini) found"));
        const QString tip = ChipBox(*page).toolTip();
        QVERIFY2(tip.contains(QString::fromStdString((*m_folder / "progr.ini").string())), qPrintable(tip));
        QTest::qWait(20);
        QVERIFY(driver.boxes.isEmpty());
    }

    // The chips come from the first place that holds a catalogue; the box's tip names its file.
    void theCatalogueInUseIsNamed() {
        const catalogue::CataloguePlaces places(*m_folder / "work", *m_folder / "data", *m_folder / "installed");
        for (const auto& folder : {places.workingFolder, places.installedFolder}) std::filesystem::create_directories(folder);
        QVERIFY(testsupport::WriteCatalogue(places.installedFolder, {{"A256", 256}, {"B128", 128}}));
        CProgrammerDlg page(Profile(""), places, *m_image, nullptr);
        QCOMPARE(ChipBox(page).count(), 2);
        QCOMPARE(ChipBox(page).toolTip(),
                 "Chips from " + QString::fromStdString((places.installedFolder / "progr.ini").string()) +
                     " (installed, read-only)");
    }

    void chipsOfOneNameUseTheFirst() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"AT24", 128}, {"AT24", 512}, {"X", 16}}));
        CFakeChipLink link;
        auto page = Page(link);
        for (int position : {0, 1}) {
            Choose(*page, position);
            QCOMPARE(page->ChipIndex(), 0);
            QCOMPARE(page->ChipBuffer().size(), std::size_t{128});
        }
    }

    void anotherChipKeepsTheSharedBytes() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        link.chip = Counting(256);
        Click(*page, programmer::ID_READ);
        ModalDriver driver;
        QTRY_COMPARE(driver.boxes.size(), 1);
        Choose(*page, 1);
        QCOMPARE(Bytes(page->ChipBuffer()), Counting(128));
        Choose(*page, 0);
        std::vector<std::uint8_t> expected = Counting(128);
        expected.resize(256, 0);
        QCOMPARE(Bytes(page->ChipBuffer()), expected);
        QCOMPARE(Bytes(page->HexView().Data()), expected);
    }

    void readShowsTheChipAndSaysSo() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        link.chip = Counting(256);
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        ModalDriver driver;
        Click(*page, programmer::ID_READ);
        QTRY_COMPARE(driver.Texts(), QStringList{"Read chip OK"});
        QCOMPARE(driver.boxes.front().icon, QMessageBox::Information);
        QCOMPARE(Bytes(page->HexView().Data()), link.chip);
        std::string name;
        QVERIFY(link.lastBlock == Bytes(testsupport::MakeCatalogue({{"A256", 256}}).GetParams(0, name)->bytes));
    }

    // VERIFY pressed while the READ before it is still running is refused; the read ends as a read.
    void aKeyPressedDuringAnExchangeLeavesItAlone() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        link.chip = Counting(256);
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        ModalDriver driver;
        Click(*page, programmer::ID_READ);
        Click(*page, programmer::ID_VERIFY);
        Click(*page, programmer::ID_READ);
        QTRY_COMPARE(driver.Texts(), QStringList{"Read chip OK"});
        QTest::qWait(20);
        QCOMPARE(link.reads, 1);
        QCOMPARE(driver.boxes.size(), 1);
        QCOMPARE(Bytes(page->HexView().Data()), link.chip);
    }

    // The chip differs from the image at one offset; the message names it, the expected byte and the byte
    // read back, and the image stays what was expected.
    void verifyNamesTheFirstDifference_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("text");
        QTest::newRow("offset 0") << 0 << "Verify error in addr: 000000: 0xFF <-> 0x00";
        QTest::newRow("offset 0x1A0") << 0x1A0 << "Verify error in addr: 0001A0: 0xFF <-> 0x00";
    }
    void verifyNamesTheFirstDifference() {
        QFETCH(int, offset);
        QFETCH(QString, text);
        CFakeChipLink link;
        const auto page = VerifyWithZerosAt(link, {offset, 0x1F0});
        ModalDriver driver;
        QTRY_COMPARE(driver.Texts(), QStringList{text});
        QCOMPARE(driver.boxes.front().icon, QMessageBox::Critical);
        QCOMPARE(Bytes(page->ChipBuffer()), std::vector<std::uint8_t>(512, 0xFF));
        QCOMPARE(Bytes(page->HexView().Data()), std::vector<std::uint8_t>(512, 0xFF));
    }

    // Under the message of the first difference, how many bytes differ in all.
    void verifyTellsHowManyBytesDiffer_data() {
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<QString>("detail");
        QTest::newRow("three") << QList<int>{0x1A0, 0x1A1, 0x1FF} << "3 bytes differ in all.";
        QTest::newRow("one") << QList<int>{0x1A0} << "This is the only byte that differs.";
    }
    void verifyTellsHowManyBytesDiffer() {
        QFETCH(QList<int>, changed);
        QFETCH(QString, detail);
        CFakeChipLink link;
        const auto page = VerifyWithZerosAt(link, changed);
        ModalDriver driver;
        QTRY_COMPARE(driver.Texts(), QStringList{"Verify error in addr: 0001A0: 0xFF <-> 0x00"});
        QCOMPARE(driver.boxes.front().detail, detail);
        QCOMPARE(Bytes(page->ChipBuffer()), std::vector<std::uint8_t>(512, 0xFF));
    }

    // Blank check and compare read the chip and say what they found; the image, and where the user stands in
    // it, stay as they were. A compare leaves its differences to step through; a blank check is no
    // comparison with the image and leaves none.
    void checksReportAndKeepTheImage_data() {
        QTest::addColumn<bool>("blankCheck");
        QTest::addColumn<QList<int>>("changed");  // offsets where the chip holds 0x00 instead of 0xFF
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("differences");  // the line under the view, up to its colon
        QTest::newRow("blank") << true << QList<int>{} << "The chip is blank: all its 256 bytes are 0xFF." << "";
        QTest::newRow("not blank") << true << QList<int>{0x42, 0x80}
                                   << "The chip is not blank: 2 bytes of 256 are not 0xFF, the first at address 0042."
                                   << "";
        QTest::newRow("different")
            << false << QList<int>{0x10, 0x11, 0x1A, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0xF0}
            << "The chip differs from the image in 10 bytes, at 0010, 0011, 001A, 0020, 0030, 0040, 0050, 0060 and 2 more."
            << "10 bytes differ from the chip";
    }
    void checksReportAndKeepTheImage() {
        QFETCH(bool, blankCheck);
        QFETCH(QList<int>, changed);
        QFETCH(QString, report);
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        // The image is the view's. For a blank check it is not blank itself, so that a buffer left holding the
        // chip's bytes shows.
        const std::vector<std::uint8_t> image(256, blankCheck ? 0x5A : 0xFF);
        page->HexView().SetData(image.data(), 256, true);
        page->HexView().SetSelection(3, 5, false, true);
        link.chip.assign(256, 0xFF);
        for (const int offset : changed) link.chip[offset] = 0x00;
        ModalDriver driver;
        blankCheck ? page->OnBlankCheck() : page->OnCompare();
        QTRY_COMPARE(driver.Texts(), QStringList{report});
        QCOMPARE(driver.boxes.front().icon, QMessageBox::Information);
        QCOMPARE(link.reads, 1);
        QCOMPARE(Bytes(page->ChipBuffer()), image);
        QCOMPARE(Bytes(page->HexView().Data()), image);
        QCOMPARE(page->HexView().State().SelBegin(), 3U);
        QCOMPARE(page->HexView().State().SelEnd(), 5U);
        QFETCH(QString, differences);
        QCOMPARE(page->DifferenceLine().section(QLatin1Char(':'), 0, 0), differences);
    }

    // A check whose read never ended told nothing, and the next READ is an ordinary read.
    void anAbandonedCheckLeavesTheNextReadAlone() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        link.chip = Counting(256);
        link.abandonReads = true;
        ModalDriver driver;
        page->OnBlankCheck();
        page->OnCompare();
        QTRY_COMPARE(link.running, 0);
        QTest::qWait(20);
        QVERIFY(driver.boxes.isEmpty());
        QCOMPARE(Bytes(page->ChipBuffer()), std::vector<std::uint8_t>(256, 0));
        link.abandonReads = false;
        Click(*page, programmer::ID_READ);
        QTRY_COMPARE(driver.Texts(), QStringList{"Read chip OK"});
        QCOMPARE(Bytes(page->HexView().Data()), link.chip);
    }

    // Another chip chosen while a check or a verify reads: the check says it checked nothing, and the image
    // keeps the size of the chip chosen now, its bytes as choosing that chip left them.
    void aChipChosenDuringAReadKeepsTheImageItsSize() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        link.chip = Counting(256);
        const std::vector<std::uint8_t> image(256, 0x11);
        page->HexView().SetData(image.data(), 256, true);
        ModalDriver driver;
        page->OnBlankCheck();
        Choose(*page, 1);
        QTRY_COMPARE(driver.boxes.size(), 1);
        QCOMPARE(driver.boxes.front().text, QString::fromUtf8(programmer::CHIP_CHANGED_DURING_READ.data()));
        QCOMPARE(driver.boxes.front().icon, QMessageBox::Warning);
        QCOMPARE(Bytes(page->ChipBuffer()), std::vector<std::uint8_t>(128, 0x11));

        page->OnVerify();
        Choose(*page, 0);
        QTRY_COMPARE(driver.boxes.size(), 2);
        std::vector<std::uint8_t> grown(128, 0x11);
        grown.resize(256, 0);
        QCOMPARE(Bytes(page->ChipBuffer()), grown);
    }

    // The checks sit in the view's context menu, greyed without a chip; while an exchange runs they are
    // refused as the keys are.
    void checksAreOfferedInTheViewsMenu() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}}));
        CFakeChipLink link;
        auto page = Page(link);
        const QList<QAction*> checks = page->HexView().actions().mid(0, 2);
        QStringList texts;
        for (const QAction* action : checks) {
            texts << action->text();
            QVERIFY(!action->isEnabled());
        }
        QCOMPARE(texts, QStringList({"Blank Check", "Compare with Chip"}));
        Choose(*page, 0);
        for (const QAction* action : checks) QVERIFY(action->isEnabled());

        ModalDriver driver;
        Click(*page, programmer::ID_READ);
        for (QAction* action : checks) action->trigger();
        QTRY_COMPARE(driver.Texts(), QStringList{"Read chip OK"});
        QTest::qWait(20);
        QCOMPARE(link.reads, 1);
    }

    static QAction& ViewAction(const CProgrammerDlg& page, const QString& text) {
        for (QAction* action : page.HexView().actions())
            if (action->text() == text) return *action;
        qFatal("no such action in the view's menu");
    }

    // The checksums cover the selection, or the whole image when nothing is selected, and say which; the
    // window's Copy puts its text on the clipboard as shown.
    void checksumsCoverTheSelectionOrTheWholeImage() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        const std::vector<std::uint8_t> image = Counting(256);
        page->HexView().SetData(image.data(), 256, true);
        const auto crcLine = [](std::span<const std::uint8_t> bytes) {
            return QStringLiteral("CRC-32              %1").arg(checksum::Crc32(bytes), 8, 16, QLatin1Char('0')).toUpper();
        };

        page->HexView().SetSelection(0x10, 0x1F, false, true);
        ViewAction(*page, QStringLiteral("Checksums\u2026")).trigger();
        programmer::CChecksumDlg* window = page->ChecksumWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(support::UnnamedControls(window), QStringList());
        QStringList lines = window->Report().split(QLatin1Char('\n'));
        QCOMPARE(lines.at(0), QStringLiteral("Selection 0010 to 001F (16 bytes)"));
        QCOMPARE(lines.at(1), crcLine(std::span(image).subspan(0x10, 16)));

        page->HexView().SetSelection(0xFFFFFFFF, 0xFFFFFFFF, false, true);
        page->OnChecksums();
        lines = window->Report().split(QLatin1Char('\n'));
        QCOMPARE(lines.at(0), QStringLiteral("Whole image 0000 to 00FF (256 bytes)"));
        QCOMPARE(lines.at(1), crcLine(image));
        QCOMPARE(lines.size(), 8);  // the range and seven checksums

        QApplication::clipboard()->clear();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("copy")), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), window->Report());
    }

    // After a verify that found differences the line under the view counts them; F8 and Shift+F8, pressed in
    // the view, put the caret on the next and the previous one, going round at the ends, and the line names
    // its address and both bytes. The list outlives the page, as the image does.
    void theKeysStepThroughTheDifferences() {
        programmer::CDifferenceList differences;
        CFakeChipLink link;
        auto page = VerifyWithZerosAt(link, {0x10, 0x1A0, 0x1FF});
        page->SetDifferences(differences);
        {
            ModalDriver driver;
            QTRY_COMPARE(driver.boxes.size(), 1);
        }
        QCOMPARE(page->DifferenceLine(),
                 QStringLiteral("3 bytes differ from the chip: F8 goes to the next, Shift+F8 to the one before."));
        hexedit::CHexEditWidget& view = page->HexView();
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        view.setFocus();
        const struct Step {
            Qt::KeyboardModifiers modifiers;
            std::uint32_t caret;
            const char* line;
        } steps[] = {
            {Qt::NoModifier, 0x010, "Difference 1 of 3 at 0010: image FF, chip 00"},
            {Qt::NoModifier, 0x1A0, "Difference 2 of 3 at 01A0: image FF, chip 00"},
            {Qt::ShiftModifier, 0x010, "Difference 1 of 3 at 0010: image FF, chip 00"},
            {Qt::ShiftModifier, 0x1FF, "Difference 3 of 3 at 01FF: image FF, chip 00, continued from the end"},
        };
        for (const Step& step : steps) {
            QTest::keyClick(&view, Qt::Key_F8, step.modifiers);
            QCOMPARE(view.State().CaretAddress(), step.caret);
            QCOMPARE(view.State().SelBegin(), step.caret);
            QCOMPARE(page->DifferenceLine(), QString::fromLatin1(step.line));
        }
        QCOMPARE(Bytes(view.Data()), std::vector<std::uint8_t>(512, 0xFF));

        page.reset();
        auto again = Page(link);
        again->SetDifferences(differences);
        QVERIFY(again->DifferenceLine().startsWith(QStringLiteral("3 bytes differ")));
        again->OnNextDifference();
        QCOMPARE(again->HexView().State().CaretAddress(), 0x010u);
    }

    // What the user typed into the view is what goes to the chip, and the write ends in the verify's one
    // message.
    void writeSendsTheEditsAndEndsInOneMessage() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        hexedit::CHexEditWidget& view = page->HexView();
        view.setFocus();
        QTest::keyClicks(&view, "a5");
        QCOMPARE(view.Data()[0], std::uint8_t{0xA5});
        ModalDriver driver;
        Click(*page, programmer::ID_WRITE);
        QTRY_COMPARE(driver.Texts(), QStringList{"Verify chip OK"});
        QTest::qWait(50);
        QCOMPARE(driver.boxes.size(), 1);
        QCOMPARE(link.chip[0], std::uint8_t{0xA5});
        QCOMPARE(page->ChipBuffer()[0], std::uint8_t{0xA5});

        // The verify left the caret where the typing took it, on byte 1; the protected chip keeps its 0x00.
        QCOMPARE(view.State().CaretAddress(), 1U);
        link.writeProtected = true;
        QTest::keyClicks(&view, "3c");
        Click(*page, programmer::ID_WRITE);
        QTRY_COMPARE(driver.boxes.size(), 2);
        QCOMPARE(driver.boxes.back().text, QString("Verify error in addr: 000001: 0x3C <-> 0x00"));
    }

    // However READ, WRITE or VERIFY was started, the view has the focus once the exchange is over, so that
    // the message's closing gives it back there.
    void theViewHasTheFocusAfterAnExchange_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("READ") << int(programmer::ID_READ);
        QTest::newRow("WRITE") << int(programmer::ID_WRITE);
        QTest::newRow("VERIFY") << int(programmer::ID_VERIFY);
    }
    void theViewHasTheFocusAfterAnExchange() {
        QFETCH(int, key);
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        link.chip = std::vector<std::uint8_t>(256, 0);
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        QApplication::setActiveWindow(page.get());
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        auto* button = page->findChild<QWidget*>(QString::number(key));
        button->setFocus();
        ModalDriver driver;
        Click(*page, key);
        // As the window tells the page while the exchange runs.
        page->SetExchangeRunning(true);
        QTRY_COMPARE(driver.boxes.size(), 1);
        page->SetExchangeRunning(false);
        QCOMPARE(page->focusWidget(), &page->HexView());
    }

    // READ or LOAD over typed bytes that are nowhere else asks first, in the words of the close question;
    // nothing goes to the instrument and no file dialog opens while it is open, and Go Back keeps the bytes.
    void readOrLoadOverUnsavedChangesAsksFirst_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("by");
        QTest::newRow("READ") << programmer::ID_READ << static_cast<int>(programmer::EImageReplacedBy::Read);
        QTest::newRow("LOAD") << programmer::ID_LOAD << static_cast<int>(programmer::EImageReplacedBy::Load);
    }
    void readOrLoadOverUnsavedChangesAsksFirst() {
        QFETCH(int, key);
        QFETCH(int, by);
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        QVERIFY(!fileio::WriteFileAtomically(*m_folder / "image.bin", std::string(256, '\x77')));
        CFakeChipLink link;
        link.chip = Counting(256);
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        int dialogs = 0;
        page->SetFileChooser([&](CProgrammerDlg::FileDialog) {
            ++dialogs;
            return QString::fromStdString((*m_folder / "image.bin").string());
        });
        // Answers each box as the user would, noting what had happened by the time it was open.
        QMessageBox::StandardButton answer = QMessageBox::No;
        QStringList texts;
        QList<int> requestsWhileOpen;
        QTimer user;
        connect(&user, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->property("answered").toBool()) return;
            box->setProperty("answered", true);
            texts << box->text();
            requestsWhileOpen << link.reads + dialogs;
            QAbstractButton* button = box->button(answer);
            (button ? button : box->buttons().front())->click();
        });
        user.start(5);

        // An image that is the chip's is replaced without a word.
        Click(*page, programmer::ID_READ);
        QTRY_COMPARE(texts, QStringList{"Read chip OK"});
        page->HexView().setFocus();
        QTest::keyClicks(&page->HexView(), "a5");

        const auto replacedBy = static_cast<programmer::EImageReplacedBy>(by);
        const QString question = QString::fromStdString(programmer::UnsavedImageQuestion(true, replacedBy));
        QVERIFY(question.startsWith("The chip image has changes that were neither written to a chip nor saved"));
        Click(*page, key);
        QTRY_COMPARE(texts.size(), 2);
        QCOMPARE(texts.back(), question);
        QCOMPARE(requestsWhileOpen.back(), 1);
        QTest::qWait(20);
        QCOMPARE(link.reads + dialogs, 1);
        QCOMPARE(page->HexView().Data()[0], std::uint8_t{0xA5});
        QCOMPARE(page->ChipBuffer()[0], std::uint8_t{0xA5});
        QVERIFY(m_image->Changed());

        answer = QMessageBox::Yes;
        Click(*page, key);
        QTRY_COMPARE(texts.size(), 3 + (key == programmer::ID_READ ? 1 : 0));
        QCOMPARE(texts[2], question);
        QCOMPARE(requestsWhileOpen[2], 1);
        QTRY_COMPARE(link.reads + dialogs, 2);
        const std::vector<std::uint8_t> replaced = key == programmer::ID_READ ? link.chip : std::vector<std::uint8_t>(256, 0x77);
        QTRY_COMPARE(Bytes(page->HexView().Data()), replaced);
        QVERIFY(!m_image->Changed());
    }

    // Typing is the image at once: another chip keeps the typed bytes that both sizes share, and a page made
    // again (the user went to another page and back) shows the image with its chip, whatever the settings
    // file remembers.
    void typedBytesSurviveAnotherChipAndANewPage() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B512", 512}, {"C128", 128}}));
        CFakeChipLink link;
        link.chip = Counting(256);
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        ModalDriver driver;
        Click(*page, programmer::ID_READ);
        QTRY_COMPARE(driver.Texts(), QStringList{"Read chip OK"});
        page->HexView().setFocus();
        QTest::keyClicks(&page->HexView(), "deadbeef");
        Choose(*page, 1);
        std::vector<std::uint8_t> expected = Counting(256);
        const std::uint8_t typed[] = {0xDE, 0xAD, 0xBE, 0xEF};
        std::copy(std::begin(typed), std::end(typed), expected.begin());
        expected.resize(512, 0);
        QCOMPARE(Bytes(page->HexView().Data()), expected);
        QCOMPARE(Bytes(page->ChipBuffer()), expected);
        QVERIFY(m_image->Changed());

        page.reset();
        auto again = Page(link, "[Programmer]\nChipSelect=2\n");
        QCOMPARE(ChipBox(*again).currentText(), QString("B512"));
        QCOMPARE(Bytes(again->HexView().Data()), expected);
    }

    // Ctrl+Z takes back one typed byte (both its digits) or a paste, and puts the caret where the change
    // was; Ctrl+Shift+Z and Ctrl+Y give it back. The image follows, and is unchanged again once it is back
    // at what was read.
    void undoTakesBackTypingAndPasting() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        link.chip = Counting(256);
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        ModalDriver driver;
        Click(*page, programmer::ID_READ);
        QTRY_COMPARE(driver.Texts(), QStringList{"Read chip OK"});
        hexedit::CHexEditWidget& view = page->HexView();
        view.setFocus();
        QTest::keyClicks(&view, "a53c");
        const auto expect = [&](std::vector<std::pair<std::size_t, std::uint8_t>> changed) {
            std::vector<std::uint8_t> bytes = Counting(256);
            for (const auto& [at, value] : changed) bytes[at] = value;
            QCOMPARE(Bytes(view.Data()), bytes);
            QCOMPARE(Bytes(page->ChipBuffer()), bytes);
        };
        expect({{0, 0xA5}, {1, 0x3C}});

        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        expect({{0, 0xA5}});
        QCOMPARE(view.State().CaretAddress(), 1U);
        QVERIFY(view.State().CaretHighNibble());
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        expect({});
        QCOMPARE(view.State().CaretAddress(), 0U);
        QVERIFY(!m_image->Changed());
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        expect({{0, 0xA5}});
        QVERIFY(m_image->Changed());
        QTest::keyClick(&view, Qt::Key_Y, Qt::ControlModifier);
        expect({{0, 0xA5}, {1, 0x3C}});
        QCOMPARE(view.State().CaretAddress(), 2U);

        // The two typed bytes copied and pasted a row further on: one step, the caret back where it was.
        view.SetSelection(0, 1, false, true);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Down);
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
        expect({{0, 0xA5}, {1, 0x3C}, {18, 0xA5}, {19, 0x3C}});
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        expect({{0, 0xA5}, {1, 0x3C}});
        QCOMPARE(view.State().CaretAddress(), 18U);
        QVERIFY(!view.State().HasSelection());
    }

    // Fill from the view's menu writes the selection, or the whole image without one, as one step that the
    // menu's Undo takes back with the selection as it was, and Redo gives again.
    void fillFromTheMenuIsOneStepTheMenuUndoes() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        hexedit::CHexEditWidget& view = page->HexView();
        view.setFocus();
        QVERIFY(!ChooseFromMenu(view, "Undo"));

        view.SetSelection(0x20, 0x2F, false, true);
        QString prompt;
        AnswerNextDialog("ee", [&](QDialog& dialog) { prompt = dialog.findChild<QLabel*>()->text(); });
        QVERIFY(ChooseFromMenu(view, "Fill"));
        std::vector<std::uint8_t> filled(256, 0);
        std::fill(filled.begin() + 0x20, filled.begin() + 0x30, std::uint8_t{0xEE});
        QTRY_COMPARE(Bytes(page->ChipBuffer()), filled);
        QCOMPARE(Bytes(view.Data()), filled);
        QVERIFY2(prompt.contains("the 16 bytes from 0020 to 002F"), qPrintable(prompt));

        view.SetSelection(0x40, 0x41, false, true);
        QVERIFY(ChooseFromMenu(view, "Undo"));
        QCOMPARE(Bytes(page->ChipBuffer()), std::vector<std::uint8_t>(256, 0));
        QCOMPARE(Bytes(view.Data()), std::vector<std::uint8_t>(256, 0));
        QCOMPARE(view.State().SelBegin(), 0x20U);
        QCOMPARE(view.State().SelEnd(), 0x2FU);
        QVERIFY(!m_image->Changed());
        QVERIFY(ChooseFromMenu(view, "Redo"));
        QCOMPARE(Bytes(page->ChipBuffer()), filled);

        view.SetSelection(hexedit::NO_POSITION, hexedit::NO_POSITION, false, true);
        AnswerNextDialog("0x5a", [&](QDialog& dialog) { prompt = dialog.findChild<QLabel*>()->text(); });
        QVERIFY(ChooseFromMenu(view, "Fill"));
        QTRY_COMPARE(Bytes(page->ChipBuffer()), std::vector<std::uint8_t>(256, 0x5A));
        QVERIFY2(prompt.contains("all 256 bytes"), qPrintable(prompt));
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Bytes(page->ChipBuffer()), filled);
    }

    // A READ or a LOAD over the user's work is a step that Ctrl+Z takes back, and the history stays with the
    // image when the page goes and comes back.
    void undoReachesBackOverAReadALoadAndAPageChange() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        const std::vector<std::uint8_t> file(256, 0x77);
        QVERIFY(!fileio::WriteFileAtomically(*m_folder / "image.bin", std::string(file.begin(), file.end())));
        CFakeChipLink link;
        link.chip = Counting(256);
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        const QString fileName = QString::fromStdString((*m_folder / "image.bin").string());
        page->SetFileChooser([&](CProgrammerDlg::FileDialog) { return fileName; });
        page->HexView().setFocus();
        QTest::keyClicks(&page->HexView(), "0000a5");
        std::vector<std::uint8_t> typed(256, 0);
        typed[2] = 0xA5;
        ModalDriver driver;
        // Over the typed byte the READ asks first; the driver takes its default, which reads.
        Click(*page, programmer::ID_READ);
        QTRY_COMPARE(driver.Texts(),
                     (QStringList{QString::fromStdString(programmer::UnsavedImageQuestion(
                                      true, programmer::EImageReplacedBy::Read)),
                                  "Read chip OK"}));
        QCOMPARE(Bytes(page->ChipBuffer()), link.chip);
        Click(*page, programmer::ID_LOAD);
        QCOMPARE(Bytes(page->ChipBuffer()), file);

        page->HexView().setFocus();
        QTest::keyClick(&page->HexView(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Bytes(page->HexView().Data()), link.chip);
        QTest::keyClick(&page->HexView(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Bytes(page->HexView().Data()), typed);
        QCOMPARE(Bytes(page->ChipBuffer()), typed);
        QCOMPARE(page->HexView().State().CaretAddress(), 3U);
        QVERIFY(m_image->Changed());

        page.reset();
        auto again = Page(link, "[Programmer]\nChipSelect=0\n");
        again->HexView().setFocus();
        QTest::keyClick(&again->HexView(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Bytes(again->ChipBuffer()), std::vector<std::uint8_t>(256, 0));
        QCOMPARE(again->HexView().State().CaretAddress(), 2U);
    }

    // While a chip exchange runs, undo and fill change nothing, as typing does not: the menu greys them, the
    // keys are refused, and a fill whose box is answered after the exchange began is refused too.
    void undoAndFillWaitForTheExchange() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        hexedit::CHexEditWidget& view = page->HexView();
        view.setFocus();
        QTest::keyClicks(&view, "5a");
        page->SetExchangeRunning(true);
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page->ChipBuffer()[0], std::uint8_t{0x5A});
        QCOMPARE(view.Data()[0], std::uint8_t{0x5A});
        QVERIFY(!ChooseFromMenu(view, "Undo"));
        QVERIFY(!ChooseFromMenu(view, "Fill"));

        page->SetExchangeRunning(false);
        AnswerNextDialog("11", [&](QDialog&) { page->SetExchangeRunning(true); });
        QVERIFY(ChooseFromMenu(view, "Fill"));
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(Bytes(page->ChipBuffer()), Bytes(view.Data()));
        QCOMPARE(page->ChipBuffer()[1], std::uint8_t{0});

        page->SetExchangeRunning(false);
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page->ChipBuffer()[0], std::uint8_t{0});
    }

    // A chip of more rows than the view shows brings the vertical scroll bar; beside it the whole row, the
    // ASCII column to its last character, still fits, and the view stays inside the page.
    void theWholeRowFitsBesideTheScrollBar() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"24C02", 256}, {"24C256", 32768}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=1\n");
        QCOMPARE(ChipBox(*page).currentText(), QString("24C256"));
        hexedit::CHexEditWidget& view = page->HexView();
        QTRY_VERIFY(view.verticalScrollBar()->isVisible());
        QTest::qWait(20);
        QVERIFY(!view.horizontalScrollBar()->isVisible());
        const hexedit::CHexLayout& layout = view.State().Layout();
        QCOMPARE(layout.maxHOffset, 0U);
        QVERIFY(layout.textRect.left + layout.asciiX + layout.asciiWidth <= layout.textRect.right);
        QVERIFY(view.viewport()->width() + view.verticalScrollBar()->width() <= view.width());
        QVERIFY(view.geometry().right() < page->width());
    }

    // A trip to a smaller chip and back keeps a byte typed past the smaller chip's end, without a question.
    // Saved at the smaller size it is still nowhere else, so closing would still ask; a read lets it go.
    void aSmallerChipKeepsTypedBytesPastItsEnd() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"24C01", 128}, {"24C02", 256}}));
        CFakeChipLink link;
        link.chip = std::vector<std::uint8_t>(256, 0x11);
        auto page = Page(link, "[Programmer]\nChipSelect=1\n");
        page->SetFileChooser([&](CProgrammerDlg::FileDialog) { return QString::fromStdString((*m_folder / "small.bin").string()); });
        ModalDriver driver;
        hexedit::CHexEditWidget& view = page->HexView();
        const hexedit::CPoint at = hexedit_test::PointOf(view.State(), 0xF0, true);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::keyClicks(&view, "ee");
        QCOMPARE(view.Data()[0xF0], std::uint8_t{0xEE});

        Choose(*page, 0);
        QCOMPARE(view.Data().size(), std::size_t{128});
        QVERIFY(m_image->Changed());
        page->OnSave();
        QVERIFY(m_image->Changed());
        Choose(*page, 1);
        QCOMPARE(view.Data()[0xF0], std::uint8_t{0xEE});
        QCOMPARE(page->ChipBuffer()[0xF0], std::uint8_t{0xEE});
        QTest::qWait(20);
        QCOMPARE(driver.boxes.size(), 0);

        Choose(*page, 0);
        Click(*page, programmer::ID_READ);
        QTRY_COMPARE(driver.boxes.size(), 2);
        QCOMPARE(driver.boxes.front().text,
                 QString::fromStdString(programmer::UnsavedImageQuestion(true, programmer::EImageReplacedBy::Read)));
        QCOMPARE(driver.boxes.back().text, QString("Read chip OK"));
        Choose(*page, 1);
        QCOMPARE(view.Data()[0xF0], std::uint8_t{0x00});
        QVERIFY(!m_image->Changed());
    }

    // While a chip exchange runs, the chip, the bytes and the file behind them stay as they are: the box is
    // greyed, typing and LOAD are refused. Once it has ended they work again.
    void nothingChangesTheImageWhileAnExchangeRuns() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        const std::vector<std::uint8_t> loaded(256, 0x77);
        QVERIFY(!fileio::WriteFileAtomically(*m_folder / "image.bin", std::string(loaded.begin(), loaded.end())));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        int chosen = 0;
        page->SetFileChooser([&](CProgrammerDlg::FileDialog) {
            ++chosen;
            return QString::fromStdString((*m_folder / "image.bin").string());
        });
        page->SetExchangeRunning(true);
        QVERIFY(!ChipBox(*page).isEnabled());
        page->HexView().setFocus();
        QTest::keyClicks(&page->HexView(), "12");
        Click(*page, programmer::ID_LOAD);
        QCOMPARE(chosen, 0);
        QCOMPARE(Bytes(page->HexView().Data()), std::vector<std::uint8_t>(256, 0));
        QCOMPARE(Bytes(page->ChipBuffer()), std::vector<std::uint8_t>(256, 0));

        // An exchange that starts while the file dialog is open: the file is not loaded over it.
        page->SetExchangeRunning(false);
        page->SetFileChooser([&](CProgrammerDlg::FileDialog) {
            page->SetExchangeRunning(true);
            return QString::fromStdString((*m_folder / "image.bin").string());
        });
        Click(*page, programmer::ID_LOAD);
        QCOMPARE(Bytes(page->ChipBuffer()), std::vector<std::uint8_t>(256, 0));

        page->SetExchangeRunning(false);
        QVERIFY(ChipBox(*page).isEnabled());
        QTest::keyClicks(&page->HexView(), "12");
        QCOMPARE(page->ChipBuffer()[0], std::uint8_t{0x12});
    }

    // A chip the catalogue gives no size would leave the instrument nothing to send, and the link would be
    // given up as if the instrument had failed: the page says what is wrong instead.
    void aChipWithoutSizeIsNeitherReadNorWritten() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"NOSIZE", 0}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=1\n");
        QCOMPARE(ChipBox(*page).currentText(), QString("NOSIZE"));
        ModalDriver driver;
        for (int key : {programmer::ID_READ, programmer::ID_WRITE, programmer::ID_VERIFY}) Click(*page, key);
        page->OnBlankCheck();
        QTRY_COMPARE(driver.boxes.size(), 4);
        for (const support::Box& box : driver.boxes) {
            QCOMPARE(box.text, QString::fromStdString(programmer::NoSizeText("NOSIZE")));
            QCOMPARE(box.icon, QMessageBox::Warning);
        }
        QCOMPARE(link.reads, 0);
        QCOMPARE(link.writes, 0);
    }

    void imageFilesGoThroughTheChosenFile() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        const std::vector<std::uint8_t> image = Counting(256);
        page->HexView().SetData(image.data(), 256, true);
        QString chosen = QString::fromStdString((*m_folder / "image.hex").string());
        page->SetFileChooser([&](CProgrammerDlg::FileDialog) { return chosen; });
        ModalDriver driver;
        support::AccessibleEventSpy spy;

        // Each said to a listener: nothing on the screen tells that it worked.
        page->OnSave();
        QTRY_VERIFY2(spy.Spoken().contains("Saved image.hex."), qPrintable(spy.Spoken()));
        const std::vector<std::uint8_t> zeros(256, 0);
        // Bytes put into the view are changes of the user's: each LOAD over them asks first, answered Load.
        const QString question = QString::fromStdString(
            programmer::UnsavedImageQuestion(true, programmer::EImageReplacedBy::Load));
        page->HexView().SetData(zeros.data(), 256, true);
        page->OnLoad();
        QCOMPARE(driver.Texts(), QStringList{question});
        QCOMPARE(Bytes(page->HexView().Data()), image);
        QCOMPARE(Bytes(page->ChipBuffer()), image);
        QTRY_VERIFY2(spy.Spoken().contains("Loaded image.hex."), qPrintable(spy.Spoken()));

        // A bad checksum on the second record: refused, named, nothing changed.
        QVERIFY(!fileio::WriteFileAtomically(*m_folder / "bad.hex",
                                             ":0400000001020304F2\n:04000400050607081E\n:00000001FF\n"));
        chosen = QString::fromStdString((*m_folder / "bad.hex").string());
        page->HexView().SetData(zeros.data(), 256, true);
        page->OnLoad();
        QTRY_COMPARE(driver.boxes.size(), 3);
        QCOMPARE(driver.boxes[1].text, question);
        QVERIFY(driver.boxes.back().text.contains("bad.hex"));
        QCOMPARE(Bytes(page->HexView().Data()), zeros);
        QVERIFY(!spy.Spoken().contains("Loaded bad.hex"));

        // Data running past the chip's end: the part inside is loaded, the user told of the 8 bytes left out.
        QVERIFY(!fileio::WriteFileAtomically(*m_folder / "long.hex",
                                             ":1000F800A0A1A2A3A4A5A6A7A8A9AAABACADAEAF80\n:00000001FF\n"));
        chosen = QString::fromStdString((*m_folder / "long.hex").string());
        page->OnLoad();
        QTRY_COMPARE(driver.boxes.size(), 5);
        QCOMPARE(driver.boxes.back().icon, QMessageBox::Warning);
        QVERIFY(driver.boxes.back().text.contains("\n8 bytes"));
        std::vector<std::uint8_t> expected = zeros;
        std::iota(expected.begin() + 0xF8, expected.end(), std::uint8_t{0xA0});
        QCOMPARE(Bytes(page->HexView().Data()), expected);

        // A cancelled dialog does nothing; the image is the file's now, so nothing is asked.
        chosen.clear();
        page->OnLoad();
        page->OnSave();
        QTest::qWait(20);
        QCOMPARE(driver.boxes.size(), 5);
    }

    // The file dialogs open on every image file there is to see; the suffix added to a name typed without one
    // is the kind of file chosen in the dialog, and it decides how SAVE writes the image.
    void loadDialogOpensOnEveryFileLoadReads() {
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        QStringList filters;
        QString selected;
        QTimer user;
        connect(&user, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            filters = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            dialog->reject();
        });
        user.start(5);
        page->OnLoad();
        QVERIFY(!filters.isEmpty());
        QCOMPARE(selected, filters.front());
        for (const char* pattern : {"*.bin", "*.hex", "*.s19", "*.srec"}) QVERIFY2(selected.contains(pattern), pattern);
        for (const char* kept : {"Binary Files (*.bin)", "Hex Files (*.hex)", "All Files (*)"})
            QVERIFY2(filters.contains(kept), kept);
    }

    void saveDialogAddsTheSuffixOfTheKindChosen_data() {
        QTest::addColumn<int>("downs");  // presses of Down in the kind of file from the first
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("binary");
        QTest::newRow("as it opens") << 0 << "image.hex" << false;
        QTest::newRow("Binary Files") << 1 << "image.bin" << true;
        QTest::newRow("Hex Files") << 2 << "image.hex" << false;
        QTest::newRow("All Files") << 3 << "image" << false;
    }
    void saveDialogAddsTheSuffixOfTheKindChosen() {
        QFETCH(int, downs);
        QFETCH(QString, saved);
        QFETCH(bool, binary);
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A256", 256}, {"B128", 128}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        const std::vector<std::uint8_t> image = Counting(256);
        page->HexView().SetData(image.data(), 256, true);
        QStringList filters;
        QTimer user;
        connect(&user, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->property("answered").toBool()) return;
            dialog->setProperty("answered", true);
            filters = dialog->nameFilters();
            auto* kinds = dialog->findChild<QComboBox*>("fileTypeCombo");
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!kinds || !name) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(QString::fromStdString(m_folder->Path().string()));
            for (int i = 0; i < downs; ++i) QTest::keyClick(kinds, Qt::Key_Down);
            QTest::keyClicks(name, "image");
            QTest::keyClick(name, Qt::Key_Return);
        });
        user.start(5);
        page->OnSave();
        QCOMPARE(filters.size(), 4);
        const std::optional<std::string> content = fileio::ReadWholeFile(*m_folder / saved.toStdString());
        QVERIFY(content);
        const std::string expected = binary ? std::string(image.begin(), image.end()) : programmer::IntelHexText(image);
        QCOMPARE(*content, expected);
        for (const char* other : {"image", "image.bin", "image.hex"})
            QCOMPARE(fs::exists(*m_folder / other), saved == other);
    }

    void upgradeHandsOverTheFileOrSaysWhyNot() {
        CFakeChipLink link;
        auto page = Page(link);
        QString chosen = QString::fromStdString((*m_folder / "firmware.hex").string());
        page->SetFileChooser([&](CProgrammerDlg::FileDialog kind) {
            return kind == CProgrammerDlg::FileDialog::Firmware ? chosen : QString();
        });
        ModalDriver driver;
        const std::string firmware = ":020000040000FA\r\n:00000001FF\r\n";
        QVERIFY(!fileio::WriteFileAtomically(*m_folder / "firmware.hex", firmware));
        page->OnUpgrade();
        QCOMPARE(link.lastImage, std::vector<std::uint8_t>(firmware.begin(), firmware.end()));

        link.lastImage.clear();
        QVERIFY(!fileio::WriteFileAtomically(*m_folder / "empty.hex", ""));
        chosen = QString::fromStdString((*m_folder / "empty.hex").string());
        page->OnUpgrade();
        QTRY_COMPARE(driver.boxes.size(), 1);
        QVERIFY(link.lastImage.empty());
    }
};

}  // namespace

QTEST_MAIN(ProgrammerDlgTest)
#include "programmer_dlg_test.moc"
