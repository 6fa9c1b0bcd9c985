// The PROG page with a catalogue in a temporary folder and a stand-in for the window that runs the chip
// exchanges: chip choice, the read / write / verify messages, the image files and the firmware request.

// Project
#include "common/atomic_file.h"
#include "hexedit/ui/hex_edit_widget.h"
#include "programmer/chip_requests.h"
#include "programmer/ui/programmer_dlg.h"
#include "settings/profile.h"
#include "support/chip_catalogue.h"
#include "support/temp_folder.h"
#include "support/ui/modal_driver.h"

// Qt
#include <QComboBox>
#include <QTimer>
#include <QtTest>

// Standard
#include <algorithm>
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
    int reads = 0;
    int writes = 0;
    std::vector<std::uint8_t> lastImage;
    CProgrammerDlg* page = nullptr;

    void RequestChipRead(std::span<const std::uint8_t> block) override {
        ++reads;
        ++running;
        lastBlock.assign(block.begin(), block.end());
        QTimer::singleShot(0, [this] {
            const std::span<std::uint8_t> buffer = page->ChipBuffer();
            for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = i < chip.size() ? chip[i] : 0xFF;
            --running;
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

class ProgrammerDlgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempFolder> m_folder;

    [[nodiscard]] settings::CProfile Profile(const std::string& content = "") const {
        const fs::path file = *m_folder / "meter.ini";
        if (!content.empty()) (void)fileio::WriteFileAtomically(file, content);
        return settings::CProfile(file);
    }

    std::unique_ptr<CProgrammerDlg> Page(CFakeChipLink& link, const std::string& settings = "") {
        auto page = std::make_unique<CProgrammerDlg>(Profile(settings), m_folder->Path(), nullptr);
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

private slots:
    void init() { m_folder = std::make_unique<testsupport::TempFolder>(); }
    void cleanup() { m_folder.reset(); }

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

    void noCatalogueLeavesTheBoxEmptyWithoutAMessage() {
        ModalDriver driver;
        CFakeChipLink link;
        auto page = Page(link);
        QCOMPARE(ChipBox(*page).count(), 0);
        QVERIFY(page->ChipBuffer().empty());
        QTest::qWait(20);
        QVERIFY(driver.boxes.isEmpty());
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
        QVERIFY(testsupport::WriteCatalogue(m_folder->Path(), {{"A512", 512}, {"B128", 128}}));
        CFakeChipLink link;
        auto page = Page(link, "[Programmer]\nChipSelect=0\n");
        const std::vector<std::uint8_t> image(512, 0xFF);
        page->HexView().SetData(image.data(), 512, true);
        link.chip = image;
        link.chip[offset] = 0x00;
        link.chip[0x1F0] = 0x00;
        ModalDriver driver;
        Click(*page, programmer::ID_VERIFY);
        QTRY_COMPARE(driver.Texts(), QStringList{text});
        QCOMPARE(driver.boxes.front().icon, QMessageBox::Critical);
        QCOMPARE(Bytes(page->ChipBuffer()), image);
        QCOMPARE(Bytes(page->HexView().Data()), image);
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

        // The verify showed the image afresh, caret on byte 0; the protected chip keeps its 0xA5.
        link.writeProtected = true;
        QTest::keyClicks(&view, "3c");
        Click(*page, programmer::ID_WRITE);
        QTRY_COMPARE(driver.boxes.size(), 2);
        QCOMPARE(driver.boxes.back().text, QString("Verify error in addr: 000000: 0x3C <-> 0xA5"));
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

        page->OnSave();
        const std::vector<std::uint8_t> zeros(256, 0);
        page->HexView().SetData(zeros.data(), 256, true);
        page->OnLoad();
        QCOMPARE(Bytes(page->HexView().Data()), image);
        QCOMPARE(Bytes(page->ChipBuffer()), image);

        // A bad checksum on the second record: refused, named, nothing changed.
        QVERIFY(!fileio::WriteFileAtomically(*m_folder / "bad.hex",
                                             ":0400000001020304F2\n:04000400050607081E\n:00000001FF\n"));
        chosen = QString::fromStdString((*m_folder / "bad.hex").string());
        page->HexView().SetData(zeros.data(), 256, true);
        page->OnLoad();
        QTRY_COMPARE(driver.boxes.size(), 1);
        QVERIFY(driver.boxes.front().text.contains("bad.hex"));
        QCOMPARE(Bytes(page->HexView().Data()), zeros);

        // Data running past the chip's end: the part inside is loaded, the user told of the 8 bytes left out.
        QVERIFY(!fileio::WriteFileAtomically(*m_folder / "long.hex",
                                             ":1000F800A0A1A2A3A4A5A6A7A8A9AAABACADAEAF80\n:00000001FF\n"));
        chosen = QString::fromStdString((*m_folder / "long.hex").string());
        page->OnLoad();
        QTRY_COMPARE(driver.boxes.size(), 2);
        QCOMPARE(driver.boxes.back().icon, QMessageBox::Warning);
        QVERIFY(driver.boxes.back().text.startsWith("8 bytes"));
        std::vector<std::uint8_t> expected = zeros;
        std::iota(expected.begin() + 0xF8, expected.end(), std::uint8_t{0xA0});
        QCOMPARE(Bytes(page->HexView().Data()), expected);

        // A cancelled dialog does nothing.
        chosen.clear();
        page->OnLoad();
        page->OnSave();
        QTest::qWait(20);
        QCOMPARE(driver.boxes.size(), 2);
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
