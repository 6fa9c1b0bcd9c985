/*
 * Drives the chip catalogue's dialogs as a user would, with clicks and keys, and checks both what
 * they show and the bytes they leave on disk. Qt Test gives each test a new temporary folder
 * through init; Write puts a catalogue there, a dialog is opened on that folder, and Stored or
 * FileBytes reads the outcome back from the file. Controls are found by their resource number,
 * which is also their object name. A click that opens a modal dialog returns only when that dialog
 * has closed, so the ModalDriver and its handlers must be in place before the click.
 */
#include "korvel/ui/chip_list_dlg.h"
#include "korvel/ui/edit_string_dlg.h"
#include "support/hex_bytes.h"
#include "korvel/ui/i2c_setup_dlg.h"
#include "korvel/ui/korvel_windows.h"
#include "korvel/ui/microwire_setup_dlg.h"
#include "korvel/ui/select_type_dlg.h"
#include "support/temp_folder.h"
#include "support/ui/accessibility.h"
#include "support/ui/modal_driver.h"

#include "common/atomic_file.h"
#include "catalogue/block_rules.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/data_chips.h"
#include "common/dialog_units.h"
#include "common/ui/sorted_list_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dialogs::DluToPixelsX;
using dialogs::DluToPixelsY;
using support::ModalDriver;

// Resource numbers the tests drive.
constexpr int ID_OK = 1;
constexpr int ID_CANCEL = 2;
constexpr int ID_LIST = 1000;
constexpr int ID_ADD_NEW = 1001;
constexpr int ID_EDIT = 1002;  // "Edit chip" in the main window, "Edit Type" in the type selection
constexpr int ID_DELETE = 1003;
// First of eight consecutive numbers, but not in pin order: the right-hand column counts back up.
// ID_PIN_1 + 4 is named "Power pin 8" and ID_PIN_1 + 7 "Power pin 5".
constexpr int ID_PIN_1 = 1004;
constexpr int ID_CLK = 1012;
constexpr int ID_I2C_DATA = 1013;
constexpr int ID_I2C_WRITE_BUFFER = 1014;
// The same number as the I2C write buffer. The two stand in different dialogs and Find searches
// one dialog only, so each name must be used with its own dialog.
constexpr int ID_DATA_OUT = 1014;
constexpr int ID_NAME = 1016;
constexpr int ID_ADDR_I2C = 1017;
// Shares its number with ID_ADDR_I2C: in the I2C dialog it is a read-out label, in the Microwire
// dialog a field to type in.
constexpr int ID_ADDRESS_BITS = 1017;
constexpr int ID_PORT_WRITE = 1018;
constexpr int ID_PORT_READ = 1019;
constexpr int ID_LENGTH = 1020;
constexpr int ID_16_BITS = 1022;
constexpr int ID_STRING = 1026;
// The driver reports opened dialogs by these numbers written as text, which is why the tests
// compare with strings such as "130".
constexpr int DIALOG_SELECT_TYPE = 130;
constexpr int DIALOG_I2C = 131;
constexpr int DIALOG_MICROWIRE = 132;
constexpr int DIALOG_EDIT_STRING = 133;

// The position of a name is its type code: 0 leads to the I2C dialog, 1 to 3 to the Microwire one.
// Reordering the list would send the tests that pick a type by row to the wrong dialog.
const std::vector<std::string> kTypeNames = {"I2C", "Microwire 8 bit", "Microwire 16 bit", "Microwire 16 bit (2)"};

// Looks among the direct children only, so a control inside another control is not found. The
// result is null when no child has both the number and the type T; Shown and Click use it at once,
// so they need a number that exists in the given dialog.
template <typename T = QWidget>
T* Find(const QWidget* parent, int id) {
    return parent->findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QLineEdit* Edit(const QWidget* parent, int id) { return Find<QLineEdit>(parent, id); }
QString Shown(const QWidget* parent, int id) { return Find<QLabel>(parent, id)->text(); }
// QAbstractButton::click does nothing on a disabled button and does not need the window to be
// shown. If the button opens a modal dialog, the call comes back after that dialog has ended.
void Click(const QWidget* parent, int id) { Find<QAbstractButton>(parent, id)->click(); }

// Replaces a field's text as a user does: select it all and type over it.
void Type(QLineEdit* edit, const QString& text) {
    // Real key events go through the edit's limits and send its editing signals, which setText
    // would bypass; the dialogs' reactions to typing depend on that.
    edit->setFocus();
    edit->selectAll();
    // Typing an empty text sends no key and would leave the old text selected, so the selection is
    // removed with Backspace.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

// Gives the texts in row order, so a comparison checks the sorting as well as the contents.
QStringList Entries(const QWidget* dialog) {
    QStringList texts;
    const auto* list = Find<QListWidget>(dialog, ID_LIST);
    for (int row = 0; row < list->count(); ++row) texts << list->item(row)->text();
    return texts;
}

// Clicks the middle of the row. Item rectangles are in the viewport's coordinates, so the click
// goes to the viewport and not to the list itself. The row must exist and be scrolled into view.
void SelectEntry(const QWidget* dialog, int row) {
    auto* list = Find<QListWidget>(dialog, ID_LIST);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    // A failure is recorded against the running test, but returns from this helper only.
    QVERIFY(list->item(row)->isSelected());
}

// One catalogue entry for Write; the order of the entries is their order in the file.
struct Chip {
    std::string name;
    catalogue::ChipParams params;
};

// Takes the default settings with another length. The builder's optional result is used unchecked,
// so the length must be one the block can hold.
catalogue::ChipParams I2cBlock(std::uint32_t length) {
    catalogue::I2cSettings settings = catalogue::DefaultI2cSettings();
    settings.length = length;
    return *catalogue::BuildI2cBlock(settings).params;
}

// The type code chooses the defaults and only the address bits are replaced. The length stays at
// the default, which the editing test finds to be 128 for codes 1, 2 and 3.
catalogue::ChipParams MicrowireBlock(std::uint8_t typeCode, std::uint8_t addressBits) {
    catalogue::MicrowireSettings settings = catalogue::DefaultMicrowireSettings(typeCode);
    settings.addressBits = addressBits;
    return *catalogue::BuildMicrowireBlock(settings).params;
}

// Turns the block into hex text, so that a failed comparison prints readable bytes.
std::string BlockHex(const catalogue::ChipParams& params) {
    return catalogue_test::ToHex(std::string(params.bytes.begin(), params.bytes.end()));
}

// The folder is held in an optional so that init can build a new one for each test and cleanup can
// end it; File, Write and Stored may be used only between the two.
class KorvelDlgTest : public QObject {
    Q_OBJECT

    std::optional<testsupport::TempFolder> m_temp;

    [[nodiscard]] const fs::path& Folder() const { return m_temp->Path(); }
    [[nodiscard]] fs::path File() const { return Folder() / "progr.ini"; }
    // A file that cannot be read gives a marker text instead of an error, so a comparison with
    // expected bytes fails and shows why.
    [[nodiscard]] std::string FileBytes() const { return fileio::ReadWholeFile(File()).value_or("<missing>"); }

    // Stores a whole catalogue, replacing the one there. Each chip is added empty and then filled
    // in at the last index, so the file keeps the order of the list.
    void Write(const std::vector<std::string>& types, const std::vector<Chip>& chips) const {
        catalogue::CDataChips catalogue;
        for (const std::string& type : types) catalogue.AddTypeName(type);
        for (const Chip& chip : chips) {
            catalogue.AddEmpty();
            catalogue.SetChip(catalogue.GetCount() - 1, chip.name, chip.params);
        }
        QVERIFY(catalogue::StoreCatalogueFile(File(), catalogue));
    }

    // Reads the file anew on every call, so a change that lives only in a dialog's memory does not
    // count as saved. A failed load only prints a warning; the caller's own checks must notice the
    // difference.
    [[nodiscard]] catalogue::CDataChips Stored() const {
        catalogue::CDataChips catalogue;
        const catalogue::CatalogueResult loaded = catalogue::LoadCatalogueFile(File(), catalogue);
        if (!loaded) qWarning("%s", catalogue::Describe(loaded).c_str());
        return catalogue;
    }

    // Opens a new I2C chip, lets `edit` work on the dialog, presses OK and gives the stored block.
    [[nodiscard]] catalogue::ChipParams SaveNewI2c(const std::function<void(korvel::CI2cSetupDlg&)>& edit) {
        // Starting with no chips makes the last chip in the file the one this dialog saved.
        // Whoever calls this needs a ModalDriver alive, since OK may bring up a box.
        Write(kTypeNames, {});
        korvel::CI2cSetupDlg setup(Folder(), {});
        setup.show();
        edit(setup);
        Click(&setup, ID_OK);
        const catalogue::CDataChips chips = Stored();
        std::string name;
        const catalogue::ChipParams* params = chips.GetParams(chips.GetCount() - 1, name);
        // When there is no such chip, a default block is returned and the caller's byte checks
        // decide.
        return params ? *params : catalogue::ChipParams{};
    }

private slots:
    // The chip list is filled in one merge; it ends as adding the names one by one ends, ties and the entries
    // already there included, and each name's row is where that name stands.
    void sortedListFilledAtOnceEndsAsOneByOne() {
        const std::vector<std::string> before = {"b", "ABC", "z"};
        // The batch mixes an empty name, a name outside ASCII, names that repeat within it, and
        // names that differ only in case from entries already in the list.
        const std::vector<std::string> added = {"abc", "", "Ab", "B", "\xC3\xBC", "a", "Abc", "b", "y"};
        dialogs::CSortedListBox oneByOne;
        dialogs::CSortedListBox atOnce;
        for (const std::string& text : before) {
            oneByOne.AddString(QString::fromStdString(text));
            atOnce.AddString(QString::fromStdString(text));
        }
        for (const std::string& text : added) oneByOne.AddString(QString::fromStdString(text));
        // The rows come back in the order of the batch, not of the list, and hold for the finished
        // list: a row noted before a later name slipped in above it would be too small.
        const std::vector<int> rows = atOnce.AddStrings(added);
        QCOMPARE(atOnce.count(), oneByOne.count());
        for (int row = 0; row < atOnce.count(); ++row) QCOMPARE(atOnce.item(row)->text(), oneByOne.item(row)->text());
        QCOMPARE(rows.size(), added.size());
        for (std::size_t index = 0; index < added.size(); ++index) {
            QCOMPARE(atOnce.item(rows[index])->text(), QString::fromStdString(added[index]));
        }
        // Among the equal "b", "B" and "b", the one that was there stays first, then the added in their order.
        QCOMPARE(atOnce.item(rows[3] - 1)->text(), QString("b"));
        // Index 3 is "B" and index 7 is "b", equal but for case, so the later one must stand
        // directly below the earlier.
        QCOMPARE(rows[7], rows[3] + 1);
    }

    // Qt Test calls init before every test function and cleanup after it, also after a failed one,
    // so no test sees a catalogue left by another.
    void init() { m_temp.emplace(); }
    void cleanup() { m_temp.reset(); }

    // Builds each dialog, converts the expected dialog units to pixels with the same functions for
    // every control, and compares positions and, where given, sizes.
    void windowsAndControlsStandWhereTheirTemplatesPutThem() {
        // Positions and sizes in dialog units; a label with no size is placed by its position only.
        struct Place {
            int id;            // -1: found by its text
            const char* text;  // a label's text, or "Power Pins" for the group box, or "icon"
            int x, y, cx, cy;
        };
        // The group box and eight check positions common to both setup dialogs, kept once and
        // appended to their lists below.
        const std::vector<Place> powerPins = {
            {-1, "Power Pins", 7, 7, 53, 62}, {1004, "", 13, 17, 20, 10}, {1005, "", 13, 29, 20, 10},
            {1006, "", 13, 41, 20, 10},       {1007, "", 13, 53, 20, 10}, {1008, "", 38, 17, 20, 10},
            {1009, "", 38, 29, 20, 10},       {1010, "", 38, 41, 20, 10}, {1011, "", 38, 53, 20, 10},
        };
        struct Layout {
            // A maker and not a dialog, so each one is built only when its turn comes; the caller
            // owns what it returns.
            std::function<QDialog*()> make;
            const char* caption;
            int cx, cy;
            std::vector<Place> places;
        };
        // The makers capture this copy by reference, so it has to outlive the loop that runs them.
        const fs::path folder = Folder();
        std::vector<Layout> layouts = {
            {[&] { return new korvel::CChipListDlg(folder); }, "Korvel", 275, 199,
             {{1000, "", 6, 7, 202, 185},
              {1001, "", 218, 7, 50, 14},
              {1002, "", 218, 27, 50, 14},
              {1003, "", 218, 49, 50, 14},
              {2, "", 218, 178, 50, 14},
              {-1, "icon", 231, 106, 0, 0},
              {-1, "Ver. 1.01.0", 225, 133, 36, 8}}},
            {[&] { return new korvel::CSelectTypeDlg(folder); }, "Select Type", 186, 111,
             {{1000, "", 7, 7, 113, 97},
              {1, "", 129, 7, 50, 14},
              {2, "", 129, 26, 50, 14},
              {1023, "", 129, 56, 50, 14},
              {1002, "", 129, 73, 50, 14},
              {1003, "", 129, 90, 50, 14}}},
            {[] { return new korvel::CEditStringDlg; }, "Edit string", 132, 54,
             {{1026, "", 7, 7, 118, 14}, {1, "", 7, 33, 50, 14}, {2, "", 75, 33, 50, 14}}},
            {[&] { return new korvel::CI2cSetupDlg(folder, {}); }, "Setup I2C Memory", 186, 126,
             {{-1, "Pin CLK", 7, 79, 0, 0},      {1012, "", 49, 73, 10, 14},  {-1, "Pin DATA", 7, 95, 0, 0},
              {1013, "", 49, 89, 10, 14},         {-1, "Write buffer", 7, 111, 0, 0}, {1014, "", 47, 105, 12, 14},
              {-1, "Name", 107, 7, 0, 0},         {1016, "", 63, 18, 116, 14}, {-1, "Addr I2C", 63, 38, 0, 0},
              {1017, "", 100, 38, 79, 8},         {-1, "Port Write", 63, 52, 0, 0}, {1018, "", 100, 52, 79, 8},
              {-1, "Port Read", 63, 67, 0, 0},    {1019, "", 100, 67, 79, 8},  {-1, "Lenght", 105, 84, 0, 0},
              {1020, "", 139, 79, 40, 14},        {1, "", 71, 105, 50, 14},    {2, "", 129, 105, 50, 14}}},
            {[&] { return new korvel::CMicrowireSetupDlg(folder, {}, 1); }, "Setup Microwire Memory", 186, 138,
             {{-1, "Pin CLK", 7, 79, 0, 0},      {1012, "", 49, 73, 10, 14},  {-1, "Pin CS", 7, 94, 0, 0},
              {1015, "", 49, 88, 10, 14},         {-1, "Pin DATAIn", 7, 109, 0, 0}, {1013, "", 49, 103, 10, 14},
              {-1, "Pin DATAO", 7, 123, 0, 0},    {1014, "", 49, 117, 10, 14}, {-1, "Name", 107, 7, 0, 0},
              {1016, "", 63, 18, 116, 14},        {-1, "Port Write", 63, 38, 0, 0}, {1018, "", 100, 38, 79, 8},
              {-1, "Port Read", 63, 53, 0, 0},    {1019, "", 100, 53, 79, 8},  {1022, "", 142, 75, 37, 10},
              {-1, "Bits address", 71, 79, 0, 0}, {1017, "", 115, 73, 12, 14}, {-1, "Lenght", 105, 102, 0, 0},
              {1020, "", 139, 97, 40, 14},        {1, "", 72, 117, 50, 14},    {2, "", 129, 117, 50, 14}}},
        };
        // Indexes 3 and 4 are the I2C and Microwire setups. A layout inserted ahead of them in the
        // list would shift these numbers.
        layouts[3].places.insert(layouts[3].places.end(), powerPins.begin(), powerPins.end());
        layouts[4].places.insert(layouts[4].places.end(), powerPins.begin(), powerPins.end());

        for (const Layout& layout : layouts) {
            // Takes ownership of the dialog, which is destroyed before the next is made.
            const std::unique_ptr<QDialog> dialog(layout.make());
            // The main window adds the catalogue file in use to its caption.
            QCOMPARE(dialog->windowTitle().section(" - ", 0, 0), QString(layout.caption));
            QCOMPARE(dialog->size(), QSize(DluToPixelsX(layout.cx), DluToPixelsY(layout.cy)));
            for (const Place& place : layout.places) {
                const QString what = QString("%1 %2 %3").arg(layout.caption).arg(place.id).arg(place.text);
                QWidget* control = nullptr;
                if (place.id >= 0) {
                    control = Find(dialog.get(), place.id);
                } else {
                    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                        const auto* label = qobject_cast<QLabel*>(child);
                        const auto* group = qobject_cast<QGroupBox*>(child);
                        // A label matches by its text, or for "icon" by holding a picture, and a
                        // group box by its title. The search does not stop at a match, so with
                        // several the last child wins; the texts must be unique within a dialog.
                        if ((label && (label->text() == place.text ||
                                       (QString(place.text) == "icon" && !label->pixmap().isNull()))) ||
                            (group && group->title() == place.text))
                            control = child;
                    }
                }
                QVERIFY2(control, qPrintable(what));
                QCOMPARE(control->pos(), QPoint(DluToPixelsX(place.x), DluToPixelsY(place.y)));
                // A width of 0 marks an entry without an expected size; its position has been
                // compared all the same.
                if (place.cx) QCOMPARE(control->size(), QSize(DluToPixelsX(place.cx), DluToPixelsY(place.cy)));
            }
        }
    }

    // A screen reader names every control by what the user sees: fields by their captions, the power pins as
    // pins, the read-outs with their values as they change.
    void everyWindowNamesItsControls() {
        // The stored chip gives the chip list a row, so that the list is not checked empty.
        Write(kTypeNames, {{"24C02", I2cBlock(256)}});
        const fs::path folder = Folder();
        for (const auto& make : korvel_test::AllWindows(folder)) {
            const std::unique_ptr<QDialog> window(make());
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            // Compared with an empty list and not by its size, so that a failure prints which
            // controls lack a name.
            QCOMPARE(support::UnnamedControls(window.get()), QStringList());
        }

        korvel::CI2cSetupDlg setup(folder, {});
        setup.show();
        // Asks for the accessible name on each call, since the read-outs' names contain values
        // that change while the dialog is open.
        const auto name = [&setup](int id) { return support::AccessibleOf(&setup, QString::number(id))->text(QAccessible::Name); };
        const struct {
            int id;
            const char* name;
        } named[] = {
            {ID_CLK, "Pin CLK"}, {ID_I2C_DATA, "Pin DATA"}, {ID_I2C_WRITE_BUFFER, "Write buffer"}, {ID_NAME, "Name"},
            {ID_LENGTH, "Lenght"}, {ID_PIN_1, "Power pin 1"}, {ID_PIN_1 + 4, "Power pin 8"}, {ID_PIN_1 + 7, "Power pin 5"},
            {ID_ADDR_I2C, "Addr I2C 10100000"}, {ID_PORT_READ, "Port Read 00010000"},
        };
        for (const auto& control : named) QCOMPARE(name(control.id), QString(control.name));
        // The data pin goes from 5 to 3. Pin n stands for bit n - 1, so the mask moves from
        // 00010000 (1 shifted by 4) to 00000100 (1 shifted by 2), and the spoken name must follow
        // without the dialog being reopened.
        Type(Edit(&setup, ID_I2C_DATA), "3");
        QCOMPARE(name(ID_PORT_READ), QString("Port Read 00000100"));
    }

    // Korvel opened empty without saying where it had looked. The title names the catalogue in use: the
    // installed one, with where its changes go, and the user's copy once a change has made it.
    void theTitleNamesTheCatalogueInUse() {
        // All the places lie inside the test's own folder, so neither the user's real catalogue
        // nor an installed one is touched.
        const catalogue::CataloguePlaces places(Folder() / "home", Folder() / "data", Folder() / "installed");
        fs::create_directories(places.workingFolder);
        QVERIFY(fs::create_directories(places.installedFolder));
        catalogue::CDataChips shipped;
        for (const std::string& type : kTypeNames) shipped.AddTypeName(type);
        // One empty chip is enough: it gives a row to select and delete.
        shipped.AddEmpty();
        QVERIFY(catalogue::StoreCatalogueFile(places.installedFolder / "progr.ini", shipped));
        const QString installed = QString::fromStdString((places.installedFolder / "progr.ini").string());
        const QString copy = QString::fromStdString((places.userFolder / "progr.ini").string());

        korvel::CChipListDlg dialog(places);
        QCOMPARE(dialog.windowTitle(),
                 "Korvel - " + installed + " (installed, read-only), changes are saved to " + copy);
        dialog.show();
        ModalDriver driver;
        QCOMPARE(Entries(&dialog).size(), 1);
        SelectEntry(&dialog, 0);
        // The deletion is the first change, so it is what moves the window from the installed file
        // to the user's copy.
        Click(&dialog, ID_DELETE);  // answered Yes
        QCOMPARE(Entries(&dialog).size(), 0);
        QCOMPARE(dialog.windowTitle(), "Korvel - " + copy);
        // Loads the installed file again from disk: it must still have its chip, because the
        // deletion belongs in the copy alone.
        catalogue::CDataChips stillInstalled;
        QVERIFY(catalogue::LoadCatalogueFile(places.installedFolder / "progr.ini", stillInstalled));
        QCOMPARE(stillInstalled.GetCount(), 1);
    }

    // Checks the enabled state straight after construction, without showing the windows or loading
    // a catalogue.
    void controlsTheUserCannotUseAreDisabled() {
        korvel::CSelectTypeDlg types(Folder());
        QVERIFY(!Find(&types, 1023)->isEnabled());
        QVERIFY(!Find(&types, ID_DELETE)->isEnabled());
        QVERIFY(Find(&types, ID_EDIT)->isEnabled());
        korvel::CMicrowireSetupDlg microwire(Folder(), {}, 1);
        // The box only shows the word size that comes with the chosen type, as the editing test
        // sees for type codes 1 to 3.
        QVERIFY(!Find(&microwire, ID_16_BITS)->isEnabled());
    }

    // Follows a new chip through both dialogs, type selection and then setup, and compares the
    // complete file, so that a change in any part of the stored format shows here.
    void newI2cChipWithItsDefaultsGivesTheWorkedExampleFile() {
        Write({"I2C"}, {});
        ModalDriver driver;
        QStringList displays;
        // The handler runs while the click on "add" is still waiting inside the modal dialog; it
        // has to end the dialog itself, here with OK, or the click would not return.
        driver.On(DIALOG_SELECT_TYPE, [](QDialog* types) {
            SelectEntry(types, 0);
            Click(types, ID_OK);
        });
        driver.On(DIALOG_I2C, [&](QDialog* setup) {
            // Read before anything is typed, so these are the values of the defaults. They are
            // copied out because the dialog is gone when the click returns.
            displays << Shown(setup, ID_ADDR_I2C) << Shown(setup, ID_PORT_WRITE) << Shown(setup, ID_PORT_READ);
            Type(Edit(setup, ID_NAME), "24C01");
            Click(setup, ID_OK);
        });
        korvel::CChipListDlg dialog(Folder());
        dialog.show();
        Click(&dialog, ID_ADD_NEW);

        // The order matters: the type is chosen first and decides which setup follows.
        QCOMPARE(driver.opened, QStringList({"130", "131"}));
        QCOMPARE(displays, QStringList({"10100000", "00000000", "00010000"}));
        QCOMPARE(catalogue_test::ToHex(FileBytes()),
                 std::string("01 00 03 49 32 43 01 00 00 00 05 32 34 43 30 31 80 80 00 01 20 10 10 08 A0 00 10 00"));
        QCOMPARE(Entries(&dialog), QStringList({"24C01"}));
        QVERIFY(driver.boxes.isEmpty());
    }

    // Each case changes one setting of a new chip and checks both the read-out in the dialog and
    // the stored bytes that depend on it.
    void i2cFieldsReachTheBlock() {
        struct Case {
            const char* name;
            std::function<void(korvel::CI2cSetupDlg&)> edit;
            // The read-out to look at; in the cases where no read-out depends on the edit, it must
            // simply keep its default.
            int displayId;
            const char* display;
            std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // position, value
        };
        // The size is stored in bytes 1 and 2, low byte first: 300 is 0x012C, so 0x2C and then
        // 0x01, and 65535 fills both with 0xFF. Power pin 1 sets the lowest bit next to what the
        // defaults set, so byte 0 becomes 0x81 and the address goes from 0xA0 to 0xA1. A data pin
        // of 0 means no pin: its masks in bytes 5, 6 and 10 are all 0.
        const std::vector<Case> cases = {
            {"power pins 1 and 8", [](auto& setup) { Click(&setup, ID_PIN_1); }, ID_ADDR_I2C, "10100001",
             {{0, 0x81}, {8, 0xA1}}},
            {"size 300", [](auto& setup) { Type(Edit(&setup, ID_LENGTH), "300"); }, ID_ADDR_I2C, "10100000",
             {{1, 0x2C}, {2, 0x01}, {3, 0x11}}},
            {"size 3000", [](auto& setup) { Type(Edit(&setup, ID_LENGTH), "3000"); }, ID_ADDR_I2C, "10100000",
             {{1, 0xB8}, {2, 0x0B}, {3, 0x00}}},
            {"size 200", [](auto& setup) { Type(Edit(&setup, ID_LENGTH), "200"); }, ID_ADDR_I2C, "10100000",
             {{1, 0xC8}, {2, 0x00}, {3, 0x01}}},
            {"size 65535", [](auto& setup) { Type(Edit(&setup, ID_LENGTH), "65535"); }, ID_ADDR_I2C, "10100000",
             {{1, 0xFF}, {2, 0xFF}, {3, 0x00}}},
            {"data pin 0", [](auto& setup) { Type(Edit(&setup, ID_I2C_DATA), "0"); }, ID_PORT_READ, "00000000",
             {{5, 0}, {6, 0}, {10, 0}}},
            {"write buffer 64", [](auto& setup) { Type(Edit(&setup, ID_I2C_WRITE_BUFFER), "64"); }, ID_PORT_READ,
             "00010000", {{7, 64}, {10, 0x10}}},
        };
        for (const Case& test : cases) {
            ModalDriver driver;
            QString display;
            // The read-out is taken inside the callback, after the edit and before OK, because the
            // dialog no longer exists once SaveNewI2c returns.
            const catalogue::ChipParams block = SaveNewI2c([&](korvel::CI2cSetupDlg& setup) {
                test.edit(setup);
                display = Shown(&setup, test.displayId);
            });
            // None of these settings may raise a question or a refusal, not even the largest size.
            QVERIFY2(driver.boxes.isEmpty(), test.name);
            QCOMPARE(display, QString(test.display));
            // Only the listed positions are compared; a failure prints the whole block so that the
            // other bytes can be seen too.
            for (const auto& [position, value] : test.bytes) {
                QVERIFY2(block.bytes[position] == value,
                         qPrintable(QString("%1: byte %2 of %3").arg(test.name).arg(position)
                                        .arg(QString::fromStdString(BlockHex(block)))));
            }
        }
    }

    void microwireDataOutputPinSetsReadAndBothPortMasks() {
        Write(kTypeNames, {});
        // A new chip of 8-bit words starts with 128 bytes and 6 address bits, which reach 64: OK asks, and
        // the answer Yes keeps the values.
        ModalDriver driver;
        korvel::CMicrowireSetupDlg setup(Folder(), {}, 1);
        setup.show();
        // Both read-outs start with the bit of pin 4, that is 1 shifted by 3.
        QCOMPARE(Shown(&setup, ID_PORT_WRITE), QString("00001000"));
        QCOMPARE(Shown(&setup, ID_PORT_READ), QString("00001000"));
        QVERIFY(!Find<QCheckBox>(&setup, ID_16_BITS)->isChecked());
        // One field feeds both masks: pin 2 is 1 shifted by 1, so each read-out changes to
        // 00000010 as soon as the digit is typed.
        Type(Edit(&setup, ID_DATA_OUT), "2");
        QCOMPARE(Shown(&setup, ID_PORT_WRITE), QString("00000010"));
        QCOMPARE(Shown(&setup, ID_PORT_READ), QString("00000010"));
        Type(Edit(&setup, ID_NAME), "93C46");
        Click(&setup, ID_OK);

        QCOMPARE(setup.result(), int(QDialog::Accepted));
        // The single box is the question about the address bits; typing the pin and the name
        // raised none.
        QCOMPARE(driver.boxes.size(), 1);
        std::string name;
        const catalogue::CDataChips stored = Stored();
        const catalogue::ChipParams* block = stored.GetParams(0, name);
        QVERIFY(block);
        QCOMPARE(name, std::string("93C46"));
        QCOMPARE(BlockHex(*block), std::string("80 80 00 06 02 02 04 01 00 02 02 01"));
    }

    // A size the address bits cannot reach and a name another chip carries are asked about on OK: No keeps
    // the dialog open with the focus on the field to correct, Yes saves the values as they are.
    void inconsistentSettingsAreAskedAboutAndKeptOnYes() {
        struct Case {
            const char* name;
            // Which setup dialog the case opens.
            int dialog;
            std::function<void(QDialog*)> edit;
            int focus;          // 0: no question expected
            const char* asked;  // start of the question
        };
        // In 8-bit words, 7 address bits reach 2 to the power of 7, that is 128 bytes. A size of
        // 512 therefore brings the question, while the last case, with the same bits and the
        // default 128 bytes, fits exactly and is saved without one.
        const std::vector<Case> cases = {
            {"93C46 of 512 bytes", DIALOG_MICROWIRE,
             [](QDialog* setup) {
                 Type(Edit(setup, ID_LENGTH), "512");
                 Type(Edit(setup, ID_ADDRESS_BITS), "7");
                 Type(Edit(setup, ID_NAME), "93C46");
             },
             ID_LENGTH, "7 address bits reach 128 bytes in 8-bit words, not the 512 bytes"},
            {"name of another chip", DIALOG_I2C,
             [](QDialog* setup) {
                 Type(Edit(setup, ID_NAME), "24C02");
                 Type(Edit(setup, ID_LENGTH), "256");
             },
             ID_NAME,
             "Another chip is already named \"24C02\"."},
            {"93C46 of 128 bytes", DIALOG_MICROWIRE,
             [](QDialog* setup) {
                 Type(Edit(setup, ID_NAME), "93C46");
                 Type(Edit(setup, ID_ADDRESS_BITS), "7");
             },
             0, ""},
        };
        for (const Case& test : cases) {
            // Written afresh for each case, so the catalogue holds one chip, "24C02", and a saved
            // new chip is always at index 1.
            Write(kTypeNames, {{"24C02", I2cBlock(256)}});
            const std::string before = FileBytes();
            // Held by the common base class, so the steps below are the same for both dialogs.
            std::unique_ptr<korvel::CChipSetupDlg> setup;
            if (test.dialog == DIALOG_I2C)
                setup = std::make_unique<korvel::CI2cSetupDlg>(Folder(), korvel::ChipSetupTarget{});
            else
                setup = std::make_unique<korvel::CMicrowireSetupDlg>(Folder(), korvel::ChipSetupTarget{}, 1);
            setup->show();
            test.edit(setup.get());
            ModalDriver driver;
            driver.answer = QMessageBox::No;
            Click(setup.get(), ID_OK);
            // The driver would have answered No, so an accepted dialog and a second chip in the
            // file show that nothing was asked.
            if (test.focus == 0) {
                QVERIFY2(driver.boxes.isEmpty(), test.name);
                QCOMPARE(setup->result(), int(QDialog::Accepted));
                QCOMPARE(Stored().GetCount(), 2);
                continue;
            }
            QCOMPARE(driver.boxes.size(), 1);
            QVERIFY2(driver.boxes.front().text.startsWith(test.asked), qPrintable(driver.boxes.front().text));
            QVERIFY(driver.boxes.front().text.endsWith("Save the chip as it is?"));
            QCOMPARE(driver.boxes.front().buttons, QMessageBox::Yes | QMessageBox::No);
            // After No the dialog must be open and not yet accepted; only then is the focus on the
            // field worth checking.
            QVERIFY2(setup->isVisible() && setup->result() != int(QDialog::Accepted), test.name);
            QCOMPARE(setup->focusWidget(), Find(setup.get(), test.focus));
            // Compared byte for byte: a No must not have written anything, not even the same
            // catalogue in another form.
            QVERIFY2(FileBytes() == before, test.name);

            driver.answer = QMessageBox::Yes;
            Click(setup.get(), ID_OK);
            // The count runs on from the first OK: nothing was corrected, so the same question
            // comes once more and makes two.
            QCOMPARE(driver.boxes.size(), 2);
            QCOMPARE(setup->result(), int(QDialog::Accepted));
            const catalogue::CDataChips stored = Stored();
            QCOMPARE(stored.GetCount(), 2);
            // The dialog is closed but still owned here, so its fields can be read and compared
            // with what reached the file. This holds for the doubled name as well: Yes adds a
            // second "24C02".
            QCOMPARE(stored.GetName(1), Edit(setup.get(), ID_NAME)->text().toStdString());
            QCOMPARE(std::to_string(stored.GetLength(1)), Edit(setup.get(), ID_LENGTH)->text().toStdString());
        }
    }

    // Stores one chip of each type code and checks that editing opens the right dialog, filled
    // from the chip's own block rather than from the defaults.
    void editingOpensTheDialogOfTheTypeWithTheStoredSettings() {
        Write(kTypeNames, {{"i2c", I2cBlock(512)},
                           {"mw8", MicrowireBlock(1, 7)},
                           {"mw16", MicrowireBlock(2, 8)},
                           {"mw16b", MicrowireBlock(3, 9)}});
        struct Case {
            int row;  // in the sorted list
            const char* dialog;
            bool sixteenBits;
            // Empty for the I2C chip, whose handler does not read the address bits.
            const char* addressBits;
        } cases[] = {{0, "131", false, ""}, {1, "132", true, "8"}, {2, "132", true, "9"}, {3, "132", false, "7"}};
        korvel::CChipListDlg dialog(Folder());
        dialog.show();
        // The list's order is not the file's: "mw8" is second in the file but last here, because 1
        // sorts before 8. The rows in the cases refer to this order.
        QCOMPARE(Entries(&dialog), QStringList({"i2c", "mw16", "mw16b", "mw8"}));
        for (const Case& test : cases) {
            ModalDriver driver;
            bool sixteenBits = false;
            QString addressBits;
            QString length;
            // Both handlers are registered for every case, so a wrong dialog is closed as well and
            // shows up as a mismatch in the opened list.
            driver.On(DIALOG_I2C, [&](QDialog* setup) {
                length = Edit(setup, ID_LENGTH)->text();
                Click(setup, ID_CANCEL);
            });
            driver.On(DIALOG_MICROWIRE, [&](QDialog* setup) {
                sixteenBits = Find<QCheckBox>(setup, ID_16_BITS)->isChecked();
                addressBits = Edit(setup, ID_ADDRESS_BITS)->text();
                length = Edit(setup, ID_LENGTH)->text();
                Click(setup, ID_CANCEL);
            });
            SelectEntry(&dialog, test.row);
            Click(&dialog, ID_EDIT);
            QCOMPARE(driver.opened, QStringList({test.dialog}));
            QCOMPARE(sixteenBits, test.sixteenBits);
            QCOMPARE(addressBits, QString(test.addressBits));
            // Only the I2C chip was given its own length; the Microwire blocks carry their
            // default.
            QCOMPARE(length, QString(test.row == 0 ? "512" : "128"));
        }
    }

    // Opens each row of the shipped catalogue and presses OK at once. The file must stay
    // identical, which shows that reading a block into the fields and building it again loses
    // nothing.
    void everyShippedChipSurvivesAnEditWithoutChange() {
        const std::string shipped = fileio::ReadWholeFile(SHIPPED_CATALOGUE).value_or("");
        QVERIFY(!shipped.empty());
        // The write returns an error that is false on success, hence the negation.
        QVERIFY(!fileio::WriteFileAtomically(File(), shipped));
        korvel::CChipListDlg dialog(Folder());
        dialog.show();
        const int count = int(Entries(&dialog).size());
        // The list and the loader must agree on the number of chips, or the loop would pass over
        // some.
        QCOMPARE(count, Stored().GetCount());
        for (int row = 0; row < count; ++row) {
            ModalDriver driver;
            for (const int id : {DIALOG_I2C, DIALOG_MICROWIRE}) driver.On(id, [](QDialog* setup) { Click(setup, ID_OK); });
            SelectEntry(&dialog, row);
            Click(&dialog, ID_EDIT);
            // Exactly one setup must have opened; without this check a chip that could not be
            // edited would pass, its file being unchanged.
            QCOMPARE(driver.opened.size(), 1);
            // Compared after every row, so a difference is reported for the chip that caused it
            // and each edit starts from the shipped bytes.
            QVERIFY2(FileBytes() == shipped, qPrintable(Entries(&dialog).at(row)));
            // Every shipped chip is consistent: OK asks nothing.
            QVERIFY2(driver.boxes.isEmpty(), qPrintable(driver.Texts().join('\n')));
        }
    }

    void fieldsOutsideTheirRangeAreRefusedAndNothingIsSaved() {
        // A field is checked in stages, which is why one field has several messages. Address bits
        // left empty fail as a number, with the range 0 to 255; "0" and "17" are numbers but fail
        // the narrower 1 to 16. A length of 65536 is within the field's own limit of 1048576 and
        // is refused only because the stored size ends at 65535.
        struct Case {
            int id;
            const char* text;
            const char* message;
        } cases[] = {
            {ID_ADDRESS_BITS, "0", "Please enter an integer between 1 and 16."},
            {ID_ADDRESS_BITS, "17", "Please enter an integer between 1 and 16."},
            {ID_ADDRESS_BITS, "", "Please enter an integer between 0 and 255."},
            {ID_CLK, "9", "Please enter an integer between 0 and 8."},
            {ID_LENGTH, "", "Please enter an integer."},
            {ID_LENGTH, "1048577", "Please enter an integer between 0 and 1048576."},
            {ID_LENGTH, "65536",
             "A chip of 65536 bytes cannot be stored: the chip size holds at most 65535 bytes."},
        };
        Write(kTypeNames, {{"93C46", MicrowireBlock(1, 6)}});
        const std::string before = FileBytes();
        for (const Case& test : cases) {
            ModalDriver driver;
            // The target names the stored chip, so the dialog edits that one; an empty target, as
            // in other tests, stands for a new chip.
            korvel::CMicrowireSetupDlg setup(Folder(), {false, 0, "93C46"}, 1);
            setup.show();
            Type(Edit(&setup, test.id), test.text);
            Click(&setup, ID_OK);
            // The list covers typing and OK together, so the field is reported once and no other
            // field is reported after it.
            QCOMPARE(driver.Texts(), QStringList({test.message}));
            QCOMPARE(driver.boxes.front().icon, QMessageBox::Warning);
            QVERIFY(setup.isVisible());
            // The dialog stays open with the focus on the refused field, ready to be corrected.
            QCOMPARE(setup.focusWidget(), Edit(&setup, test.id));
            QVERIFY(FileBytes() == before);
        }
    }

    void transferStopsAtTheFirstRefusedField() {
        // I2C reads the clock pin before the write buffer and the name; Microwire reads the name before the
        // clock pin and the size after it. A power pin click reads twice, and so tells twice.
        Write(kTypeNames, {});
        {
            ModalDriver driver;
            korvel::CI2cSetupDlg setup(Folder(), {});
            setup.show();
            // The two valid entries are typed before the bad one. The click on the power pin then
            // makes the dialog read its fields, and reading ends at the clock pin.
            Type(Edit(&setup, ID_I2C_WRITE_BUFFER), "16");
            Type(Edit(&setup, ID_NAME), "new name");
            Type(Edit(&setup, ID_CLK), "9");
            Click(&setup, ID_PIN_1);
            QCOMPARE(driver.Texts(), QStringList(2, QString("Please enter an integer between 0 and 8.")));
            // The fields are filled again from the values the dialog holds. The clock pin was
            // refused and the write buffer and name were not reached, so all three fall back: 6, 8
            // and empty.
            QCOMPARE(Edit(&setup, ID_CLK)->text(), QString("6"));
            QCOMPARE(Edit(&setup, ID_I2C_WRITE_BUFFER)->text(), QString("8"));
            QCOMPARE(Edit(&setup, ID_NAME)->text(), QString(""));
            // The pin click itself still counts: its bit joins the address although the fields
            // were refused.
            QCOMPARE(Shown(&setup, ID_ADDR_I2C), QString("10100001"));
        }
        {
            ModalDriver driver;
            korvel::CMicrowireSetupDlg setup(Folder(), {}, 2);
            setup.show();
            Type(Edit(&setup, ID_NAME), "new name");
            Type(Edit(&setup, ID_LENGTH), "256");
            Type(Edit(&setup, ID_CLK), "9");
            Click(&setup, ID_PIN_1);
            QCOMPARE(driver.Texts(), QStringList(2, QString("Please enter an integer between 0 and 8.")));
            // Here too the refused clock pin and the length behind it return to their defaults, 2
            // and 128.
            QCOMPARE(Edit(&setup, ID_CLK)->text(), QString("2"));
            QCOMPARE(Edit(&setup, ID_LENGTH)->text(), QString("128"));
            // The name is read ahead of the clock pin in this dialog, so it was already taken and
            // survives.
            QCOMPARE(Edit(&setup, ID_NAME)->text(), QString("new name"));
        }
    }

    void aDataPinThatIsClearedOrOutOfRangeIsRestoredAtOnce() {
        Write(kTypeNames, {});
        ModalDriver driver;
        korvel::CI2cSetupDlg setup(Folder(), {});
        setup.show();
        QLineEdit* data = Edit(&setup, ID_I2C_DATA);
        data->setFocus();
        // Puts the caret at the end without a selection, so Backspace removes the only digit and
        // leaves the field empty for a moment.
        data->end(false);
        QTest::keyClick(data, Qt::Key_Backspace);
        QCOMPARE(data->text(), QString("5"));
        // Type replaces the selected text in one key press, so there is no empty state in between
        // and only the 9 is reported.
        Type(data, "9");
        QCOMPARE(data->text(), QString("5"));
        // The two messages come from the two stages of the check: an empty text is not a number,
        // while 9 is one but no pin.
        QCOMPARE(driver.Texts(), QStringList({"Please enter an integer between 0 and 255.",
                                              "Please enter an integer between 0 and 8."}));
        // A valid pin is taken at once, with the read-out following and no third message.
        Type(data, "3");
        QCOMPARE(Shown(&setup, ID_PORT_READ), QString("00000100"));
        QCOMPARE(driver.boxes.size(), 2);
    }

    // The name typed before Cancel must reach neither the file nor the chip list.
    void cancelOnANewChipSavesNothing() {
        Write(kTypeNames, {{"24C02", I2cBlock(256)}});
        const std::string before = FileBytes();
        ModalDriver driver;
        driver.On(DIALOG_SELECT_TYPE, [](QDialog* types) {
            // Row 1 is "Microwire 8 bit", so the setup that follows is the Microwire one.
            SelectEntry(types, 1);
            Click(types, ID_OK);
        });
        driver.On(DIALOG_MICROWIRE, [](QDialog* setup) {
            Type(Edit(setup, ID_NAME), "93C46");
            Click(setup, ID_CANCEL);
        });
        korvel::CChipListDlg dialog(Folder());
        dialog.show();
        Click(&dialog, ID_ADD_NEW);
        QCOMPARE(driver.opened, QStringList({"130", "132"}));
        QVERIFY(FileBytes() == before);
        QCOMPARE(Entries(&dialog), QStringList({"24C02"}));
    }

    // First a No that must leave the file as it was, then both chips deleted with Yes, which is
    // the driver's answer when none is set.
    void deleteAsksAndRemovesOnYesOnly() {
        Write(kTypeNames, {{"24C01", I2cBlock(128)}, {"24C02", I2cBlock(256)}});
        const std::string before = FileBytes();
        korvel::CChipListDlg dialog(Folder());
        dialog.show();
        {
            ModalDriver driver;
            driver.answer = QMessageBox::No;
            SelectEntry(&dialog, 1);
            Click(&dialog, ID_DELETE);
            QCOMPARE(driver.Texts(), QStringList({"You sure of removing 24C02"}));
            QCOMPARE(driver.boxes.front().icon, QMessageBox::NoIcon);
            QCOMPARE(driver.boxes.front().buttons, QMessageBox::Yes | QMessageBox::No);
            QVERIFY(FileBytes() == before);
        }
        for (const char* name : {"24C02", "24C01"}) {
            ModalDriver driver;
            // The row is looked up by name each time, because it moves when another chip is
            // deleted.
            SelectEntry(&dialog, int(Entries(&dialog).indexOf(name)));
            Click(&dialog, ID_DELETE);
            QCOMPARE(driver.Texts(), QStringList({QString("You sure of removing ") + name}));
        }
        QCOMPARE(Entries(&dialog), QStringList());
        const catalogue::CDataChips stored = Stored();
        QCOMPARE(stored.GetCount(), 0);
        // Deleting the last chip must leave the type names in the catalogue, or no new chip could
        // be added afterwards.
        QCOMPARE(stored.GetTypeCount(), int(kTypeNames.size()));
    }

    void duplicateNamesActOnTheFirstInTheFile() {
        // The three lengths differ so that they tell which chip was really opened or deleted; the
        // names alone could not.
        Write(kTypeNames, {{"same", I2cBlock(128)}, {"other", I2cBlock(64)}, {"same", I2cBlock(4096)}});
        korvel::CChipListDlg dialog(Folder());
        dialog.show();
        QCOMPARE(Entries(&dialog), QStringList({"other", "same", "same"}));
        for (const int row : {1, 2}) {
            ModalDriver driver;
            QString length;
            driver.On(DIALOG_I2C, [&](QDialog* setup) {
                length = Edit(setup, ID_LENGTH)->text();
                Click(setup, ID_CANCEL);
            });
            SelectEntry(&dialog, row);
            Click(&dialog, ID_EDIT);
            // Rows 1 and 2 both show 128, the length of the first "same" in the file, because a
            // row is turned into a chip through its name.
            QCOMPARE(length, QString("128"));
        }
        ModalDriver driver;
        SelectEntry(&dialog, 2);
        Click(&dialog, ID_DELETE);
        const catalogue::CDataChips stored = Stored();
        QCOMPARE(stored.GetCount(), 2);
        // Deleting row 2 took away the first "same". What is left is "other" at index 0 and the
        // "same" of 4096 bytes, now at index 1.
        QCOMPARE(stored.GetName(1), std::string("same"));
        QCOMPARE(stored.GetLength(1), 4096u);
    }

    void renamingAChipToAnotherChipsNameIsAccepted() {
        Write(kTypeNames, {{"24C01", I2cBlock(128)}, {"24C02", I2cBlock(256)}});
        ModalDriver driver;
        driver.On(DIALOG_I2C, [](QDialog* setup) {
            // Should the doubled name be asked about, the driver's Yes accepts it.
            Type(Edit(setup, ID_NAME), "24C01");
            Click(setup, ID_OK);
        });
        korvel::CChipListDlg dialog(Folder());
        dialog.show();
        SelectEntry(&dialog, 1);
        Click(&dialog, ID_EDIT);
        QCOMPARE(Entries(&dialog), QStringList({"24C01", "24C01"}));
        // The second chip was changed in place: it keeps its index and its length under the new
        // name.
        QCOMPARE(Stored().GetLength(1), 256u);
    }

    // A catalogue may hold a type code that no dialog handles. Such a chip must stay visible and
    // removable, and editing it must do nothing.
    void chipOfAnUnknownTypeIsListedAndDeletableButNotEditable() {
        catalogue::ChipParams unknown;
        // Code 7 lies beyond the four type names written here.
        unknown.bytes[catalogue::PARAM_TYPE_CODE] = 7;
        Write(kTypeNames, {{"odd", unknown}});
        korvel::CChipListDlg dialog(Folder());
        dialog.show();
        QCOMPARE(Entries(&dialog), QStringList({"odd"}));
        ModalDriver driver;
        SelectEntry(&dialog, 0);
        Click(&dialog, ID_EDIT);
        // Lets the event loop run for a moment, so that a dialog or box opened late would still be
        // recorded before the checks for none.
        QTest::qWait(30);
        QVERIFY(driver.opened.isEmpty());
        QVERIFY(driver.boxes.isEmpty());
        SelectEntry(&dialog, 0);
        Click(&dialog, ID_DELETE);
        QCOMPARE(Stored().GetCount(), 0);
    }

    void chipListSortsWithoutRegardToCaseAndKeepsTheFileOrderOfEquals() {
        // The pairs "b" and "B", "a" and "A" stand in the file with the lower case first, so they
        // must come out in that order; the capital first would mean that case was compared.
        Write(kTypeNames, {{"b", I2cBlock(1)}, {"a", I2cBlock(2)}, {"A", I2cBlock(3)}, {"C", I2cBlock(4)},
                           {"B", I2cBlock(5)}, {"24C01", I2cBlock(6)}});
        korvel::CChipListDlg dialog(Folder());
        QCOMPARE(Entries(&dialog), QStringList({"24C01", "a", "A", "b", "B", "C"}));
    }

    // Only the length is edited, while the name passes through a text field that cannot show its
    // bytes faithfully. The stored name must be the old bytes and not a conversion of what the
    // field showed.
    void namesInAnotherEncodingKeepTheirBytes() {
        const std::string latin1 = "M\xFCller 24C02";  // not valid UTF-8
        Write(kTypeNames, {{latin1, I2cBlock(256)}});
        ModalDriver driver;
        driver.On(DIALOG_I2C, [](QDialog* setup) {
            Type(Edit(setup, ID_LENGTH), "512");
            Click(setup, ID_OK);
        });
        korvel::CChipListDlg dialog(Folder());
        dialog.show();
        SelectEntry(&dialog, 0);
        Click(&dialog, ID_EDIT);
        QCOMPARE(driver.opened, QStringList({"131"}));
        QCOMPARE(Stored().GetName(0), latin1);
        QCOMPARE(Stored().GetLength(0), 512u);
    }

    void typeRenameIsSavedOnOkAndLostOnCancel() {
        Write(kTypeNames, {});
        // Cancel goes first because OK changes the file. The second turn must again be offered the
        // old name, which shows that the cancelled rename was dropped.
        for (const int button : {ID_CANCEL, ID_OK}) {
            ModalDriver driver;
            QString offered;
            driver.On(DIALOG_EDIT_STRING, [&](QDialog* edit) {
                offered = Edit(edit, ID_STRING)->text();
                Type(Edit(edit, ID_STRING), "MW8");
                Click(edit, ID_OK);
            });
            korvel::CSelectTypeDlg types(Folder());
            types.show();
            SelectEntry(&types, 1);
            Click(&types, ID_EDIT);
            QCOMPARE(offered, QString("Microwire 8 bit"));
            QCOMPARE(Entries(&types).at(1), QString("MW8"));
            // The rename leaves no type selected, and so the result below is -1 for OK as much as
            // for Cancel.
            QVERIFY(Find<QListWidget>(&types, ID_LIST)->selectedItems().isEmpty());
            // At this point the new name is in the list only; the file must not change before the
            // window is closed with OK.
            QCOMPARE(Stored().GetTypeName(1), kTypeNames[1]);
            Click(&types, button);
            QCOMPARE(types.m_nSelected, -1);
        }
        // Checked after the loop, when the last button pressed was OK.
        QCOMPARE(Stored().GetTypeName(1), std::string("MW8"));
    }

    void okWithoutATypeOrWithAnUnknownOneAddsNoChip() {
        // The fifth type has a name but no setup dialog; choosing it is the second case below.
        Write({"I2C", "Microwire 8 bit", "Microwire 16 bit", "Microwire 16 bit (2)", "fifth"}, {});
        // -1 stands for no type chosen, 4 for the row of "fifth".
        for (const int row : {-1, 4}) {
            ModalDriver driver;
            driver.On(DIALOG_SELECT_TYPE, [row](QDialog* types) {
                auto* list = Find<QListWidget>(types, ID_LIST);
                if (row >= 0)
                    SelectEntry(types, row);
                else  // the type it opened on is given up with Ctrl+click
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                      list->visualItemRect(list->item(0)).center());
                // Makes sure the click had its effect: a Ctrl+click that failed to clear the
                // selection would turn the first case into choosing I2C.
                QCOMPARE(list->selectedItems().size(), row >= 0 ? 1 : 0);
                Click(types, ID_OK);
            });
            korvel::CChipListDlg dialog(Folder());
            Click(&dialog, ID_ADD_NEW);
            // Only the type selection may have opened; a setup would have added its number here.
            QCOMPARE(driver.opened, QStringList({"130"}));
            QCOMPARE(Stored().GetCount(), 0);
        }
    }

    void editStringTakesNoMoreTextThanItsFieldShows() {
        ModalDriver driver;
        QLineEdit* field = nullptr;
        driver.On(DIALOG_EDIT_STRING, [&](QDialog* edit) {
            field = Edit(edit, ID_STRING);
            QCOMPARE(field->text(), QString("start"));
            // Sixty wide letters are more than the field can show, so it must stop taking keys on
            // the way. The bounds below are loose because the exact count depends on the font.
            Type(field, QString(60, 'W'));
            QVERIFY(field->text().size() > 5);
            QVERIFY(field->text().size() < 60);
            // Measured with the field's own font: the text that was taken fits inside the field
            // without scrolling.
            QVERIFY(field->fontMetrics().horizontalAdvance(field->text()) < field->width());
            Click(edit, ID_OK);
        });
        korvel::CEditStringDlg edit;
        edit.m_strText = "start";
        QCOMPARE(edit.exec(), int(QDialog::Accepted));
        // The typed letters replaced "start", and the shortened text is what the dialog hands
        // back.
        QVERIFY(edit.m_strText.startsWith("WWW"));
        QVERIFY(edit.m_strText.size() < 60);
    }

    void withoutACatalogueFileTheListsAreEmptyAndOkCreatesAnEmptyCatalogue() {
        ModalDriver driver;
        korvel::CChipListDlg dialog(Folder());
        QCOMPARE(Entries(&dialog), QStringList());
        korvel::CSelectTypeDlg types(Folder());
        QCOMPARE(Entries(&types), QStringList());
        // Building both windows must not create the file; that is left to the OK that follows.
        QVERIFY(!fs::exists(File()));
        Click(&types, ID_OK);
        QCOMPARE(types.m_nSelected, -1);
        // Six zero bytes are the stored form of a catalogue with no types and no chips.
        QCOMPARE(FileBytes(), std::string(6, '\0'));
        QVERIFY(driver.boxes.isEmpty());
    }

    void aMalformedCatalogueIsReportedAndLeftUntouched() {
        Write(kTypeNames, {{"24C01", I2cBlock(128)}});
        std::string malformed = FileBytes();
        // Takes three bytes off the end of a valid file, so everything before the last block still
        // reads correctly and the loader fails late.
        malformed.resize(malformed.size() - 3);  // the last block is cut short
        QVERIFY(!fileio::WriteFileAtomically(File(), malformed));
        // The expected description comes from loading the same bytes directly, so the test needs
        // no copy of the loader's wording.
        catalogue::CDataChips reference;
        const std::string problem = catalogue::Describe(reference.Load(std::string_view(malformed)));

        ModalDriver driver;
        driver.On(DIALOG_SELECT_TYPE, [](QDialog* types) { Click(types, ID_OK); });
        korvel::CChipListDlg dialog(Folder());
        QCOMPARE(Entries(&dialog), QStringList());
        // The report comes while the window is being built, before it is shown, and only once.
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY2(driver.boxes[0].text.contains(QString::fromStdString(File().string())), qPrintable(driver.boxes[0].text));
        QVERIFY2(driver.boxes[0].text.contains(QString::fromStdString(problem)), qPrintable(driver.boxes[0].text));

        Click(&dialog, ID_ADD_NEW);  // the type selection reports the file too, and its OK writes nothing
        QCOMPARE(driver.opened, QStringList({"130"}));
        QVERIFY(FileBytes() == malformed);

        // The setup is opened on the broken file directly, without the chip list, so its own OK
        // has to refuse to overwrite the file.
        korvel::CI2cSetupDlg setup(Folder(), {false, 0, "24C01"});
        Click(&setup, ID_OK);
        // Looks at the last box, since opening the dialog may have reported the file already.
        QVERIFY2(driver.boxes.last().text.contains("not written over"), qPrintable(driver.boxes.last().text));
        QVERIFY(FileBytes() == malformed);
    }

    void aSaveThatFailsIsReportedWithTheSystemsReason() {
        const fs::path gone = Folder() / "gone";
        // The folder exists while the dialog is built and is removed before OK, so the save is the
        // step that fails.
        fs::create_directory(gone);
        ModalDriver driver;
        korvel::CI2cSetupDlg setup(gone, {});
        fs::remove(gone);
        Click(&setup, ID_OK);
        // One box only: a folder without a catalogue is no error when the dialog opens.
        QCOMPARE(driver.boxes.size(), 1);
        QVERIFY2(driver.boxes[0].text.contains("No such file or directory"), qPrintable(driver.boxes[0].text));
        // The dialog closes as accepted after the message, although nothing was stored.
        QCOMPARE(setup.result(), int(QDialog::Accepted));
    }

    void enterAndEscCloseTheMainWindowLikeCancel() {
        // No catalogue is written here, so the chip list is empty and Enter in it closes the
        // window; with a chip under the focus it would open that chip's setup instead.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            korvel::CChipListDlg dialog(Folder());
            dialog.show();
            // Key events reach the focused control reliably only in an active window, so the test
            // waits for that before setting the focus.
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            Find(&dialog, ID_LIST)->setFocus();
            QTest::keyClick(Find(&dialog, ID_LIST), key);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        // Esc closes from a button too, where Enter presses the button instead.
        for (const int id : {ID_ADD_NEW, ID_EDIT, ID_DELETE}) {
            korvel::CChipListDlg dialog(Folder());
            dialog.show();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            Find(&dialog, id)->setFocus();
            QTest::keyClick(Find(&dialog, id), Qt::Key_Escape);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
    }

    // In every window, Enter on a focused push button presses that button and no other: not the window's
    // default "OK", and in the main window not its closing.
    void enterOnAFocusedButtonPressesThatButton() {
        Write(kTypeNames, {{"24C01", I2cBlock(128)}});
        const auto windows = korvel_test::AllWindows(Folder());
        for (std::size_t kind = 0; kind < windows.size(); ++kind) {
            // The names of the enabled buttons are collected from a first window, because every
            // press below is done on a window of its own.
            QStringList buttons;
            {
                const std::unique_ptr<QDialog> probe(windows[kind]());
                for (const QPushButton* button : probe->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
                    if (button->isEnabled()) buttons << button->objectName();
            }
            QVERIFY(!buttons.isEmpty());
            for (const QString& name : buttons) {
                for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                    // Pressing some of these buttons opens another dialog or a box; the driver has
                    // to be there to end it, or the key press would not return.
                    ModalDriver driver;
                    const std::unique_ptr<QDialog> window(windows[kind]());
                    window->show();
                    QVERIFY(QTest::qWaitForWindowActive(window.get()));
                    QStringList pressed;
                    // Listens to all push buttons and not just the focused one, so that a default
                    // button pressed along with it, or in its place, is noticed.
                    for (QPushButton* button : window->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
                        connect(button, &QPushButton::clicked, this, [&pressed, button] { pressed << button->objectName(); });
                    auto* focused = window->findChild<QPushButton*>(name, Qt::FindDirectChildrenOnly);
                    focused->setFocus();
                    QTest::keyClick(focused, key);
                    QCOMPARE(pressed, QStringList({name}));
                    const bool closes = name == QString::number(ID_OK) || name == QString::number(ID_CANCEL);
                    // Only OK and Cancel close a window; after any other button it must still be
                    // open.
                    QCOMPARE(window->isVisible(), !closes);
                }
            }
        }
    }

    // Enter in the chip list opens the setup of the chip the focus is on, as a double click does, and leaves
    // the focus on that chip, so that the next Enter opens it again rather than ending the program.
    void enterInTheChipListOpensTheFocusedChip() {
        // The file order is the reverse of the list order: "i2c" is row 0 and "mw8" row 1.
        Write(kTypeNames, {{"mw8", MicrowireBlock(1, 7)}, {"i2c", I2cBlock(512)}});
        ModalDriver driver;
        QStringList opened;
        for (const int id : {DIALOG_I2C, DIALOG_MICROWIRE}) {
            driver.On(id, [&opened](QDialog* setup) {
                opened << Edit(setup, ID_NAME)->text();
                Click(setup, ID_CANCEL);
            });
        }
        korvel::CChipListDlg dialog(Folder());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* list = Find<QListWidget>(&dialog, ID_LIST);
        // Gives the list the focus as the Tab key would, with no mouse click that might select a
        // row first.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Return);  // the focus came in on the first chip
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        // Repeats Enter without touching the list again; it works only if closing the setup brings
        // the focus back to the same chip.
        QTest::keyClick(list, Qt::Key_Return);
        // QTest's double click is the second click of the two.
        const QPoint firstChip = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, firstChip);
        // The plain click before it supplies the first half of the pair, and both must hit the
        // same spot.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, firstChip);
        // In order: Enter on the first row, Enter after Down, Enter once more, and the double
        // click on the first row.
        QCOMPARE(opened, QStringList({"i2c", "mw8", "mw8", "i2c"}));
        QCOMPARE(driver.opened, QStringList({"131", "132", "132", "131"}));
        QVERIFY(dialog.isVisible());
    }

    // A listener hears the row the focus lands on when the type selection opens; it is the chosen one, so
    // that Enter takes the type that was heard rather than closing with none.
    void typeSelectionOpensOnItsFirstTypeWhichEnterTakes() {
        Write(kTypeNames, {});
        korvel::CSelectTypeDlg types(Folder());
        types.show();
        QVERIFY(QTest::qWaitForWindowActive(&types));
        auto* list = Find<QListWidget>(&types, ID_LIST);
        // Nothing in the test sets the focus; the window itself must open with it on the list.
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentRow(), 0);
        // Being the current row is not enough: a current row that is not selected could leave OK
        // without a type.
        QVERIFY(list->currentItem()->isSelected());
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(types.result(), int(QDialog::Accepted));
        QCOMPARE(types.m_nSelected, 0);
    }

    // A rename leaves no type chosen but the focus on the renamed one, which Enter in the list takes.
    void enterTakesTheTypeTheFocusRestsOnAfterARename() {
        Write(kTypeNames, {});
        ModalDriver driver;
        // Accepts the dialog without typing, so the name stays the same and still the selection is
        // cleared.
        driver.On(DIALOG_EDIT_STRING, [](QDialog* edit) { Click(edit, ID_OK); });
        korvel::CSelectTypeDlg types(Folder());
        types.show();
        QVERIFY(QTest::qWaitForWindowActive(&types));
        SelectEntry(&types, 2);
        Click(&types, ID_EDIT);
        auto* list = Find<QListWidget>(&types, ID_LIST);
        QVERIFY(list->selectedItems().isEmpty());
        // Moves the focus away and back as with Tab. The list must return to row 2, the renamed
        // type, and not start again from the first.
        Find(&types, ID_CANCEL)->setFocus();
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(list->currentRow(), 2);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(types.result(), int(QDialog::Accepted));
        // Enter chooses row 2 although nothing was selected, unlike a click on OK, which gives -1
        // in that state.
        QCOMPARE(types.m_nSelected, 2);
    }
};

}  // namespace

// Provides the main function with a QApplication. The moc output is included below it because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(KorvelDlgTest)
#include "korvel_dlg_test.moc"
